/*
 * Picks the interface language by matching the desktop's preferred languages, in order, against
 * the language codes cut from the translation locale names.
 */
#include "interface_language.h"

#include <QLocale>

#include "app_translation.h"

using namespace Qt::StringLiterals;

namespace voxaly::InterfaceLanguage {

const QStringList &codes()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. A locale such as "pt_BR" is cut to "pt".
    static const QStringList list = [] {
        QStringList out;
        for (const QString &locale : AppTranslation::localeNames())
            out.append(locale.section(u'_', 0, 0));
        return out;
    }();
    return list;
}

QString ownName(const QString &code)
{
    // Capitalised as a list entry, where CLDR's names are written for the middle of a sentence.
    static const QHash<QString, QString> names{
        {u"en"_s, u"English"_s},  {u"es"_s, u"Español"_s},    {u"hi"_s, u"हिन्दी"_s},
        {u"gu"_s, u"ગુજરાતી"_s},   {u"pt"_s, u"Português"_s},  {u"fr"_s, u"Français"_s},
        {u"ru"_s, u"Русский"_s},  {u"ja"_s, u"日本語"_s},     {u"de"_s, u"Deutsch"_s},
        {u"it"_s, u"Italiano"_s}, {u"nl"_s, u"Nederlands"_s}, {u"sv"_s, u"Svenska"_s},
        {u"pl"_s, u"Polski"_s}};
    // An unlisted code is shown as itself rather than as an empty entry.
    return names.value(code, code);
}

QString firstWithTable(const QStringList &uiLanguages)
{
    for (const QString &name : uiLanguages) {
        const QLocale locale(name);
        // QLocale turns a name it cannot parse into the C locale, which says nothing about the
        // wanted language.
        if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
            continue;
        // The region is dropped here: "de-AT" is looked up as "de".
        const QString code = QLocale::languageToCode(locale.language());
        if (codes().contains(code))
            return code;
    }
    return u"en"_s;
}

QString ofSystem()
{
    return firstWithTable(QLocale::system().uiLanguages());
}

} // namespace voxaly::InterfaceLanguage
