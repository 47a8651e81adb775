#pragma once

#include <QJSValue>
#include <QVariant>

#include "record_json.h"

class QJSEngine;
class QObject;

namespace voxaly {

/// Records' JSON forms as the values QML reads, and what QML hands back as JSON, converted
/// member by member. Script objects enumerate their keys in insertion order, so a record
/// reaches QML with its members in the order it writes them; a QVariantMap would sort them.
namespace qmlvalue {

/// @p json made in @p engine. Integers that fit an int stay ints, larger ones become
/// numbers (a script has no wider integer); null is null.
QJSValue toScript(QJSEngine &engine, const Json &json);

/// @p json without an engine, for C++ callers: objects become QVariantMap (keys sorted),
/// arrays QVariantList, integers qlonglong, null a variant holding nullptr.
QVariant toVariant(const Json &json);

/// What @p owner, an object QML reaches, hands out for @p json: a script value in the engine
/// that shows @p owner to QML, keeping key order; toVariant when no engine shows it.
QVariant forQml(const QObject *owner, const Json &json);

/// A value QML handed in, read as JSON.stringify would read it: objects in their key order,
/// members that are undefined or functions left out, and in arrays made null. Integral
/// numbers that a double holds exactly become integers; dates become ISO 8601 text in UTC.
Json fromScript(const QJSValue &value);

/// The same for a variant; one holding a QJSValue is read by fromScript.
Json fromVariant(const QVariant &value);

} // namespace qmlvalue
} // namespace voxaly
