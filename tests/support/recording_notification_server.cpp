#include "recording_notification_server.h"

#include <QDBusArgument>
#include <QTimer>

#include "x11_driver.h"

RecordingNotificationServer::RecordingNotificationServer(const QString &connectionName)
    : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
      m_connectionName(connectionName)
{
}

RecordingNotificationServer::~RecordingNotificationServer()
{
    stop();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool RecordingNotificationServer::start()
{
    if (!m_connection.isConnected())
        return false;
    if (!m_connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this))
        return false;
    m_registered = m_connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    return m_registered;
}

void RecordingNotificationServer::stop()
{
    if (!m_registered)
        return;
    m_connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    m_connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    m_registered = false;
}

void RecordingNotificationServer::closeNotification(uint serverId)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("NotificationClosed"));
    signal << serverId << uint(2);
    m_connection.send(signal);
}

QStringList RecordingNotificationServer::summaries() const
{
    QStringList out;
    for (const Call &c : calls)
        out << c.summary;
    return out;
}

int RecordingNotificationServer::count(const QString &title, const QString &body, qsizetype after) const
{
    int found = 0;
    for (qsizetype i = after; i < calls.size(); ++i)
        found += calls.at(i).summary == title && (body.isEmpty() || calls.at(i).body == body) ? 1 : 0;
    return found;
}

bool RecordingNotificationServer::waitNotified(const QString &title, const QString &body, int timeoutMs,
                                               qsizetype after) const
{
    return voxaly::test::waitUntil([&] { return notified(title, body, after); }, timeoutMs);
}

QString RecordingNotificationServer::told() const
{
    QStringList lines;
    for (const Call &c : calls)
        lines << c.summary + QStringLiteral(": ") + c.body;
    return lines.join(QStringLiteral(" | "));
}

bool RecordingNotificationServer::handleMessage(const QDBusMessage &message,
                                                const QDBusConnection &connection)
{
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    QDBusMessage reply;
    if (refusing)
        reply = message.createErrorReply(QDBusError::Failed, QStringLiteral("the server refuses"));
    else if (member == QLatin1String("Notify") && args.size() == 8) {
        Call call;
        call.appName = args.at(0).toString();
        call.replacesId = args.at(1).toUInt();
        call.summary = args.at(3).toString();
        call.body = args.at(4).toString();
        call.hints = qdbus_cast<QVariantMap>(args.at(6));
        call.serverId = call.replacesId != 0 ? call.replacesId : ++m_lastId;
        calls.append(call);
        if (onNotify)
            onNotify(call.summary);
        reply = message.createReply(QVariant::fromValue(call.serverId));
    } else if (member == QLatin1String("GetCapabilities")) {
        reply = message.createReply(capabilities);
    } else if (member == QLatin1String("GetServerInformation")) {
        reply = message.createReply(QList<QVariant>{QStringLiteral("test-server"), QStringLiteral("tests"),
                                                    QStringLiteral("1.0"), QStringLiteral("1.2")});
    } else if (member == QLatin1String("CloseNotification") && args.size() == 1) {
        closeNotification(args.at(0).toUInt());
        reply = message.createReply();
    } else {
        reply = message.createErrorReply(QDBusError::UnknownMethod, member);
    }
    if (answerDelayMs > 0) {
        QTimer::singleShot(answerDelayMs, [connection, reply]() mutable { connection.send(reply); });
        return true;
    }
    connection.send(reply);
    return true;
}

QString RecordingNotificationServer::introspect(const QString &) const
{
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Notifications\">"
        "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" "
        "direction=\"in\"/>"
        "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" "
        "direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/></method>"
        "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
        "<method name=\"GetServerInformation\"><arg type=\"s\" direction=\"out\"/><arg type=\"s\" "
        "direction=\"out\"/>"
        "<arg type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/></method>"
        "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
        "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
        "</interface>");
}
