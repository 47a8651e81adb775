#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

namespace voxaly {

/// The interface texts of the 13 languages, loaded from the packaged tables.
class AppTranslation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief Changes whenever the tables or the locale change; bindings read it to refresh.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    /// @brief The current locale, e.g. "en" or "de_DE".
    Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY revisionChanged)
public:
    using Table = QHash<QString, QString>;

    /// Locale names in the order of the supported locales; each has one asset file.
    static const QStringList &localeNames();

    static AppTranslation &instance();
    static AppTranslation *create(QQmlEngine *, QJSEngine *);

    /// Reads every table; throws when an asset is missing or is not a JSON object.
    QCoro::Task<> loadJson();
    /// Reads the tables from @p folder instead of the packaged assets; for tests.
    QCoro::Task<> loadJsonFrom(QString folder);

    int revision() const { return m_revision; }
    QString locale() const { return m_locale; }
    void setLocale(const QString &locale);

    /// @brief The text of @p key: the current locale's table, any table of the same
    /// language, English (United States), then the key itself.
    Q_INVOKABLE QString tr(const QString &key) const;

    const Table &table(const QString &localeName) const;

Q_SIGNALS:
    void revisionChanged();

private:
    AppTranslation() = default;
    QHash<QString, Table> m_tables;
    QString m_locale = QStringLiteral("en_US");
    int m_revision = 0;
};

} // namespace voxaly
