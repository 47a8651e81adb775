/*
 * Plays the settings part of the desktop portal on the session bus, with the colour scheme as its
 * one readable setting. Once started, it answers reads from the stored value; changing that value
 * also announces it, so that readers and listeners agree. The version given at construction
 * decides whether ReadOne exists, in the answers as in the introspection.
 */
#include "test_desktop_portal.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusVariant>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// Puts the value into nested D-Bus variants: 0 times leaves it as it is, and 2 times turns 1 into
// a variant holding a variant of 1.
QVariant wrapped(const QVariant &value, int times)
{
    QVariant out = value;
    for (int i = 0; i < times; ++i)
        out = QVariant::fromValue(QDBusVariant(out));
    return out;
}
} // namespace

// Qt hands out the same connection for a name already in use, so two portals alive together need
// different connection names.
TestDesktopPortal::TestDesktopPortal(uint colorScheme, int version, const QString &connectionName)
    : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
      m_connectionName(connectionName), m_colorScheme(colorScheme), m_version(version)
{
}

TestDesktopPortal::~TestDesktopPortal()
{
    // The name and the object are given up while the connection still stands.
    stop();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool TestDesktopPortal::start()
{
    if (!m_connection.isConnected())
        return false;
    // The object comes before the name: a call can arrive as soon as the name is owned.
    if (!m_connection.registerVirtualObject(kPath, this))
        return false;
    // The bus may have started the real portal already (when something asked it first): it
    // lets a newer owner take its name, as a desktop's portal does.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_connection.interface()->registerService(kService, QDBusConnectionInterface::ReplaceExistingService,
                                                  QDBusConnectionInterface::DontAllowReplacement);
    // A valid reply may still say that the name was refused, as when its owner does not allow
    // replacement, hence both checks.
    m_registered = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return m_registered;
}

void TestDesktopPortal::stop()
{
    // Lets the destructor call this again after a test has stopped the portal itself.
    if (!m_registered)
        return;
    m_connection.unregisterService(kService);
    m_connection.unregisterObject(kPath);
    m_registered = false;
}

void TestDesktopPortal::setColorScheme(uint value)
{
    // Stored before the signal goes out, so a program that reads again on hearing it gets the new
    // value.
    m_colorScheme = value;
    announceOther(kAppearance, kColorScheme, QVariant::fromValue(value));
}

void TestDesktopPortal::announceOther(const QString &nameSpace, const QString &key, const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kSettings, QStringLiteral("SettingChanged"));
    // The signal's third argument has the type variant: a bare uint would go out as "ssu" where
    // listeners expect "ssv".
    signal << nameSpace << key << wrapped(value, 1);
    m_connection.send(signal);
}

bool TestDesktopPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    const bool ours =
        args.size() == 2 && args.at(0).toString() == kAppearance && args.at(1).toString() == kColorScheme;
    QDBusMessage reply;
    // Each branch sets a reply, an error if need be, so that the caller is not left waiting. With
    // version 1, ReadOne falls through to the unknown method error, while Read works with either.
    if (message.interface() != kSettings) {
        reply = message.createErrorReply(QDBusError::UnknownInterface, message.interface());
    } else if ((member == QLatin1String("ReadOne") && m_version >= 2) || member == QLatin1String("Read")) {
        if (ours) {
            // Counts only the reads answered with the colour scheme, not those for other settings.
            ++reads;
            const QVariant value = QVariant::fromValue(m_colorScheme);
            // Read's answer is a variant holding the variant of the value.
            reply = message.createReply(wrapped(value, member == QLatin1String("Read") ? 2 : 1));
        } else {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                             QStringLiteral("Requested setting not found"));
        }
    } else {
        reply = message.createErrorReply(QDBusError::UnknownMethod, member);
    }
    connection.send(reply);
    // False would make Qt send an error of its own after the reply already sent.
    return true;
}

QString TestDesktopPortal::introspect(const QString &) const
{
    QString methods = QStringLiteral(
        "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"out\"/></method>");
    // Uses the same limit as handleMessage; the two must change together, or callers would be
    // offered a method that answers with an error.
    if (m_version >= 2)
        methods += QStringLiteral(
            "<method name=\"ReadOne\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"v\" direction=\"out\"/></method>");
    return QStringLiteral("<interface name=\"org.freedesktop.portal.Settings\">") + methods +
           QStringLiteral(
               "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/>"
               "</signal></interface>");
}
