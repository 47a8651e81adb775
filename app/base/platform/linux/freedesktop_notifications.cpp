#include "freedesktop_notifications.h"

#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <limits>
#include <stdexcept>

#include "logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;
const QString kAppName = u"Voxaly Desktop Companion"_s;
const QString kDesktopEntry = u"voxaly-desktop-companion"_s;
// A server that does not answer must not hold a recording operation for long.
constexpr int kCallTimeoutMs = 5000;
// Asked before every notification: a server that does not answer costs little more.
constexpr int kCapabilitiesTimeoutMs = 1000;

// Plain messages: a QDBusInterface would introspect the server with a blocking call first.
QDBusPendingCall callServer(const QString &method, const QList<QVariant> &arguments,
                            int timeoutMs = kCallTimeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().asyncCall(message, timeoutMs);
}
} // namespace

FreedesktopNotifications::FreedesktopNotifications() = default;

QCoro::Task<> FreedesktopNotifications::initialize(NotificationSettings settings)
{
    m_settings = settings;
    if (!m_subscribed) {
        // A closed notification can no longer be replaced; forgetting it makes the next
        // notification with the same id a new one on every server.
        m_subscribed =
            QDBusConnection::sessionBus().connect(kService, kPath, kInterface, u"NotificationClosed"_s, this,
                                                  SLOT(onNotificationClosed(uint, uint)));
    }
    co_return;
}

QCoro::Task<bool> FreedesktopNotifications::requestPermission()
{
    // The desktop has no per-application permission: notifications are shown when a
    // notification server answers on the session bus.
    if (!QDBusConnection::sessionBus().isConnected())
        co_return false;
    const QList<QVariant> none;
    const QDBusMessage reply = co_await callServer(u"GetServerInformation"_s, none);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCInfo(lcPlatform).noquote() << "No notification server:" << reply.errorMessage();
        co_return false;
    }
    co_return true;
}

QCoro::Task<> FreedesktopNotifications::show(qint64 id, QString title, QString body)
{
    if (id < std::numeric_limits<qint32>::min() || id > std::numeric_limits<qint32>::max())
        throw std::runtime_error("Invalid notification id " + std::to_string(id) +
                                 ": it must lie in the signed 32-bit range");
    if (!m_subscribed)
        co_await initialize(m_settings);

    QVariantMap hints;
    hints.insert(u"urgency"_s, QVariant::fromValue(uchar(1)));
    hints.insert(u"desktop-entry"_s, kDesktopEntry);
    if (m_settings.presentSound)
        hints.insert(u"sound-name"_s, u"message-new-instant"_s);

    // A server that reads markup in the body would lay out tags in outside text (a note's
    // words, a device name) and fetch the images they name. Asked each time: the server can
    // change while the program runs.
    const QList<QVariant> none;
    const QDBusMessage capabilities = co_await callServer(u"GetCapabilities"_s, none, kCapabilitiesTimeoutMs);
    // A server that did not say (busy, or slow to answer) is taken to read markup: escaped text
    // shows an odd entity at worst, where unescaped tags could fetch.
    const bool plainOnly = capabilities.type() == QDBusMessage::ReplyMessage &&
                           !capabilities.arguments().isEmpty() &&
                           !capabilities.arguments().constFirst().toStringList().contains(u"body-markup"_s);
    if (!plainOnly)
        body = body.toHtmlEscaped();

    const uint replacesId = m_serverIds.value(id, 0);
    const QList<QVariant> arguments{
        kAppName, QVariant::fromValue(replacesId), kDesktopEntry, title, body, QStringList(),
        hints,    QVariant::fromValue(qint32(-1))};
    const QDBusMessage reply = co_await callServer(u"Notify"_s, arguments);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw std::runtime_error(reply.errorMessage().toStdString());
    const QList<QVariant> args = reply.arguments();
    if (!args.isEmpty())
        m_serverIds.insert(id, args.constFirst().toUInt());
}

void FreedesktopNotifications::onNotificationClosed(uint serverId, uint)
{
    for (auto it = m_serverIds.begin(); it != m_serverIds.end();) {
        if (it.value() == serverId)
            it = m_serverIds.erase(it);
        else
            ++it;
    }
}

} // namespace voxaly
