/*
 * Loads one JSON text table per locale and looks interface texts up through a chain of fallbacks.
 * Loading fills the tables that tr() reads, and both a completed load and a locale change raise
 * the revision, which tells QML bindings to ask again. Before any load, tr() returns the key
 * itself.
 */
#include "app_translation.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace voxaly {

const QStringList &AppTranslation::localeNames()
{
    static const QStringList names{u"en_US"_s, u"es_ES"_s, u"hi_IN"_s, u"gu_IN"_s, u"pt_BR"_s,
                                   u"fr_FR"_s, u"ru_RU"_s, u"ja_JP"_s, u"de_DE"_s, u"it_IT"_s,
                                   u"nl_NL"_s, u"sv_SE"_s, u"pl_PL"_s};
    return names;
}

AppTranslation &AppTranslation::instance()
{
    static AppTranslation *translation = new AppTranslation;
    return *translation;
}

AppTranslation *AppTranslation::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would take ownership of the singleton and could delete an object
    // that C++ still uses.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QCoro::Task<> AppTranslation::loadJson()
{
    co_await loadJsonFrom(u":/assets/lang"_s);
}

QCoro::Task<> AppTranslation::loadJsonFrom(QString folder)
{
    for (const QString &localeName : localeNames()) {
        // Only the language part names the file: pt_BR reads pt.json.
        const QString language = localeName.section(u'_', 0, 0);
        QFile file(folder + u'/' + language + u".json"_s);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("Cannot read language table " + file.fileName().toStdString());
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            throw std::runtime_error("Language table is not a JSON object: " + file.fileName().toStdString());
        Table table;
        const QJsonObject object = doc.object();
        // A value that is not a string becomes an empty text, which tr() then returns as found.
        for (auto it = object.begin(); it != object.end(); ++it)
            table.insert(it.key(), it.value().toString());
        // A throw on a later file leaves the tables inserted so far in place, without a revision
        // change.
        m_tables.insert(localeName, std::move(table));
    }
    ++m_revision;
    Q_EMIT revisionChanged();
    co_return;
}

void AppTranslation::setLocale(const QString &locale)
{
    if (m_locale == locale)
        return;
    m_locale = locale;
    ++m_revision;
    Q_EMIT revisionChanged();
}

const AppTranslation::Table &AppTranslation::table(const QString &localeName) const
{
    // Static, so that the reference returned for an unknown locale stays valid.
    static const Table empty;
    const auto it = m_tables.constFind(localeName);
    return it == m_tables.cend() ? empty : *it;
}

QString AppTranslation::tr(const QString &key) const
{
    if (const auto it = table(m_locale).constFind(key); it != table(m_locale).cend())
        return *it;
    // A bare language is resolved here: "de" has no table of its own, so it takes the texts of
    // de_DE.
    const QString language = m_locale.section(u'_', 0, 0);
    for (const QString &name : localeNames()) {
        if (name.section(u'_', 0, 0) != language)
            continue;
        const Table &t = table(name);
        if (const auto it = t.constFind(key); it != t.cend())
            return *it;
    }
    const Table &english = table(u"en_US"_s);
    if (const auto it = english.constFind(key); it != english.cend())
        return *it;
    return key;
}

} // namespace voxaly
