#pragma once

// A notification server for tests: owns org.freedesktop.Notifications on its own connection
// to the session bus, records every Notify call and numbers notifications as a real server does.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class RecordingNotificationServer : public QDBusVirtualObject
{
public:
    struct Call
    {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QVariantMap hints;
        uint serverId = 0;
    };

    explicit RecordingNotificationServer(
        const QString &connectionName = QStringLiteral("test-notification-server"));

    ~RecordingNotificationServer() override;

    /// Takes the name; false when the bus is missing or another owner holds it.
    bool start();

    void stop();

    /// Closes a notification as a user would, announcing it on the bus.
    void closeNotification(uint serverId);

    QList<Call> calls;
    /// Called with each notification's title as it arrives.
    std::function<void(const QString &)> onNotify;
    /// Answers every call with an error, as a broken server would. (Stopping the server is no
    /// way to go without one: the bus would start the desktop's own.)
    bool refusing = false;
    /// Answers each call this much later, as a server on a busy desktop does; what the caller
    /// does after it then visibly waits for it.
    int answerDelayMs = 0;
    /// What GetCapabilities answers.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("sound")};

    QStringList summaries() const;

    /// How many notifications titled @p title (and, when given, saying @p body) came after the
    /// first @p after calls.
    int count(const QString &title, const QString &body = {}, qsizetype after = 0) const;
    bool notified(const QString &title, const QString &body = {}, qsizetype after = 0) const
    {
        return count(title, body, after) > 0;
    }
    /// Waits, with the loop running so that this server answers meanwhile, until such a
    /// notification has come.
    bool waitNotified(const QString &title, const QString &body = {}, int timeoutMs = 30000,
                      qsizetype after = 0) const;
    /// Every call as "title: body", for failure messages.
    QString told() const;

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

    QString introspect(const QString &) const override;

private:
    QDBusConnection m_connection;
    QString m_connectionName;
    bool m_registered = false;
    uint m_lastId = 0;
};
