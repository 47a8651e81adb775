#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

namespace voxaly {

/// The service origins: command line, then environment, then the config file, then the
/// local development service.
class AppSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief The service's API origin followed by "v1/".
    Q_PROPERTY(QString apiBaseUrl READ apiBaseUrl CONSTANT)
    /// @brief The web application's origin, ending with a slash.
    Q_PROPERTY(QString webAppUrl READ webAppUrl CONSTANT)
    /// @brief The product website's origin.
    Q_PROPERTY(QString websiteUrl READ websiteUrl CONSTANT)
public:
    struct Overrides
    {
        QString apiBaseUrl;
        QString webAppUrl;
        QString websiteUrl;
    };

    /// An origin that was given but not used.
    struct Refusal
    {
        QString name;    ///< apiBaseUrl, webAppUrl or websiteUrl
        QString source;  ///< where it was given: the option, variable or config file
        QString address; ///< without user information or query
        QString reason;
        QString used; ///< what is used instead
    };

    static AppSettings &instance();
    static AppSettings *create(QQmlEngine *, QJSEngine *);

    /// Resolves the three origins; @p overrides come from the command line.
    void load(const Overrides &overrides = {});

    QString apiBaseUrl() const { return m_apiBaseUrl; }
    QString webAppUrl() const { return m_webAppUrl; }
    QString websiteUrl() const { return m_websiteUrl; }

    /// Whether @p url may be used as an origin: https, or http to a loopback host.
    static bool isAcceptableOrigin(const QString &url);
    /// Why @p url may not be used as an origin; empty when it may.
    static QString refusalReason(const QString &url);
    /// The origins the last load() refused, each already written to the log once.
    const QList<Refusal> &refusals() const { return m_refusals; }
    /// The refusals as one text for the user; empty when there are none.
    QString refusalMessage() const;
    static QString configFilePath();

private:
    AppSettings();
    void resolve(const Overrides &overrides);
    QList<Refusal> m_refusals;
    QString m_apiBaseUrl;
    QString m_webAppUrl;
    QString m_websiteUrl;
};

} // namespace voxaly
