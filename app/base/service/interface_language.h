#pragma once

#include <QString>
#include <QStringList>

namespace voxaly::InterfaceLanguage {

/// The languages that have a table, in the order of the supported locales: "en", "es", …
const QStringList &codes();

/// The name of the language @p code in that language itself ("Deutsch" for "de").
QString ownName(const QString &code);

/// The first of @p uiLanguages (as QLocale::uiLanguages() lists them, most wanted first) that
/// has a table, as its language code; "en" when none has.
QString firstWithTable(const QStringList &uiLanguages);

/// The language of the desktop's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), or "en".
QString ofSystem();

} // namespace voxaly::InterfaceLanguage
