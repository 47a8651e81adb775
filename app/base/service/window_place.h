#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace voxaly {

/// The stored form of the main window's place (see WindowGeometry), read without any window.
namespace WindowPlace {

QString encode(const QRect &geometry);
/// The place in @p stored; nothing when it is not one.
std::optional<QRect> decode(const QString &stored);
/// The place in @p stored when it lies wholly on one of @p screens.
std::optional<QRect> restorable(const std::optional<QString> &stored, const QList<QRect> &screens);

} // namespace WindowPlace
} // namespace voxaly
