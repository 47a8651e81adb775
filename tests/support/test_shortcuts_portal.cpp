/*
 * Plays the desktop backend that xdg-desktop-portal calls for global shortcuts. A test calls
 * start() to claim the bus name and object tree, then startPortal() to launch a portal whose
 * description file points at that name. Calls from the portal arrive in handleMessage(), which
 * records sessions, bindings and closings in the public lists and keeps each session's accepted
 * shortcuts in m_bound. In the other direction, press() and changeTrigger() send signals, the
 * latter after updating m_bound so that a later listing agrees with it.
 */
#include "test_shortcuts_portal.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

using voxaly::PortalShortcut;
using voxaly::PortalShortcutList;

namespace {
// This name is both claimed on the bus and written into the portal's description file; the two
// must match for the portal to find the backend.
const QString kName = QStringLiteral("org.freedesktop.impl.portal.desktop.voxalytest");
// The portal and its backend use the same object path under different bus names, so it serves for
// the backend's signals as well as for the version query to the portal.
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts");
const QString kSession = QStringLiteral("org.freedesktop.impl.portal.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kDesktop = QStringLiteral("voxalytest");

QString pathOf(const QVariant &value)
{
    return value.value<QDBusObjectPath>().path();
}

// Backend methods answer with a response code and a map of results; 0 means success.
QDBusMessage answer(const QDBusMessage &call, const QVariantMap &results)
{
    return call.createReply(QVariantList{QVariant::fromValue(uint(0)), results});
}
} // namespace

TestShortcutsPortal::TestShortcutsPortal(const QString &connectionName)
    : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
      m_connectionName(connectionName)
{
    // QtDBus can only put these types into a message once they are registered, so this comes
    // before any call or signal that carries a shortcut list.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
    m_portal.setProcessChannelMode(QProcess::MergedChannels);
}

TestShortcutsPortal::~TestShortcutsPortal()
{
    // Giving back the name and the object needs the connection, so this comes before the
    // disconnect.
    stop();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool TestShortcutsPortal::start()
{
    if (!m_connection.isConnected())
        return false;
    // The object goes up before the name, so whoever sees the name finds something that answers.
    // SubPath also routes calls on paths below this one here, which is how Close on a session
    // object arrives.
    if (!m_connection.registerVirtualObject(kPath, this, QDBusConnection::SubPath))
        return false;
    m_registered = m_connection.registerService(kName);
    return m_registered;
}

bool TestShortcutsPortal::startPortal(const QString &folder)
{
    QDir().mkpath(folder);
    QFile description(folder + QStringLiteral("/voxalytest.portal"));
    if (!description.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    description.write("[portal]\nDBusName=" + kName.toUtf8() + "\nInterfaces=" + kShortcuts.toUtf8() +
                      ";\nUseIn=" + kDesktop.toUtf8() + "\n");
    // Closing writes the buffered text out before the portal starts and reads the file.
    description.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), folder);
    // Has to equal the UseIn entry of the description, which ties this backend to that desktop.
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), kDesktop);
    m_portal.setProcessEnvironment(env);
    if (m_portal.state() != QProcess::NotRunning) {
        // Started again: as a portal that restarts.
        m_portal.terminate();
        m_portal.waitForFinished(5000);
    }
    // With --replace the new portal takes the bus name from one that is already running.
    m_portal.start(QStringLiteral("/usr/libexec/xdg-desktop-portal"), {QStringLiteral("--replace")});
    if (!m_portal.waitForStarted(10000))
        return false;
    // Up once it answers for the shortcuts interface (a portal it replaced may still hold the
    // name for a moment, without that interface).
    QDeadlineTimer deadline(30000);
    // Ends early when the portal process exits, instead of using up the 30 seconds.
    while (!deadline.hasExpired() && m_portal.state() == QProcess::Running) {
        QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                          kPath, kProperties, QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.portal.GlobalShortcuts") << QStringLiteral("version");
        // Asked on another connection than the app's own: nothing of it is cached there.
        const QDBusMessage reply = m_connection.call(get, QDBus::Block, 2000);
        // An error reply or a timeout means the interface is not there yet, so the loop asks
        // again.
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        // Waiting this way runs the event loop, so handleMessage() can answer the portal between
        // tries. The blocking call above does not, which is why its own limit is short.
        QTest::qWait(100);
    }
    return false;
}

// Ends the portal first, then withdraws the backend it was using. A second call finds nothing left
// to do, so a test may call this before the destructor does.
void TestShortcutsPortal::stop()
{
    if (m_portal.state() != QProcess::NotRunning) {
        m_portal.terminate();
        if (!m_portal.waitForFinished(5000))
            m_portal.kill();
    }
    if (!m_registered)
        return;
    m_connection.unregisterService(kName);
    m_connection.unregisterObject(kPath, QDBusConnection::UnregisterTree);
    m_registered = false;
}

// Reading empties the buffer: a second call returns only what was printed since the first.
QString TestShortcutsPortal::portalOutput()
{
    return QString::fromUtf8(m_portal.readAll());
}

// Translates part by part and joins again: "CTRL+ALT+LOGO+r" becomes "Ctrl+Alt+Super+R". Parts
// other than the four modifiers are put in capitals, so "space" gives "SPACE".
QString TestShortcutsPortal::describe(const QString &preferred)
{
    QStringList words;
    for (const QString &part : preferred.split(QLatin1Char('+'))) {
        if (part == QLatin1String("CTRL"))
            words << QStringLiteral("Ctrl");
        else if (part == QLatin1String("ALT"))
            words << QStringLiteral("Alt");
        else if (part == QLatin1String("LOGO"))
            words << QStringLiteral("Super");
        else if (part == QLatin1String("SHIFT"))
            words << QStringLiteral("Shift");
        else
            words << part.toUpper();
    }
    return words.join(QLatin1Char('+'));
}

void TestShortcutsPortal::press(const QString &id, const QString &session)
{
    // The newest session is the last one created, even if it was closed since. Without a named
    // session at least one must exist.
    const QString target = session.isEmpty() ? sessions.value(sessions.size() - 1) : session;
    const auto now = QVariant::fromValue(qulonglong(QDateTime::currentMSecsSinceEpoch()));
    // A press is both signals in a row with the same timestamp, in milliseconds.
    for (const char *name : {"Activated", "Deactivated"}) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kShortcuts, QString::fromLatin1(name));
        signal.setArguments({QVariant::fromValue(QDBusObjectPath(target)), id, now, QVariantMap()});
        m_connection.send(signal);
    }
}

void TestShortcutsPortal::changeTrigger(const QString &id, const QString &trigger)
{
    const QString session = sessions.value(sessions.size() - 1);
    // A reference, so the new keys stay in m_bound and ListShortcuts reports them afterwards.
    PortalShortcutList &list = m_bound[session];
    for (PortalShortcut &s : list) {
        if (s.id == id)
            s.properties.insert(QStringLiteral("trigger_description"), trigger);
    }
    // The signal carries the session's whole list, not just the changed entry. It is sent even
    // when no shortcut has this id.
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kShortcuts, QStringLiteral("ShortcutsChanged"));
    signal.setArguments({QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(list)});
    m_connection.send(signal);
}

// Sorts calls by interface first, then by method and number of arguments; a known method with the
// wrong count ends up as UnknownMethod. Returning true tells QtDBus that the call was handled, so
// each path sends its own reply.
bool TestShortcutsPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString member = message.member();
    const QVariantList args = message.arguments();
    QDBusMessage reply;
    // The only property is the version, so anything but GetAll is answered with 1, whichever
    // property was asked for.
    if (message.interface() == kProperties) {
        if (member == QLatin1String("GetAll"))
            reply =
                message.createReply(QVariantMap{{QStringLiteral("version"), QVariant::fromValue(uint(1))}});
        else
            reply = message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1)))));
    } else if (message.interface() == kSession && member == QLatin1String("Close")) {
        // The object the call was made on is the session, so its path can be compared with the
        // entries in sessions.
        closedSessions << message.path();
        reply = message.createReply();
    } else if (message.interface() != kShortcuts) {
        reply = message.createErrorReply(QDBusError::UnknownInterface, message.interface());
    } else if (member == QLatin1String("CreateSession") && args.size() == 4) {
        // Argument 0 is the request's handle; the session's handle comes second, here and in the
        // two methods below.
        sessions << pathOf(args.at(1));
        reply = answer(message, {});
    } else if (member == QLatin1String("BindShortcuts") && args.size() == 5) {
        Bind bind{pathOf(args.at(1)), {}};
        // QtDBus hands over an array of structures still packed, so it has to be read out into the
        // list.
        args.at(2).value<QDBusArgument>() >> bind.shortcuts;
        if (declineBinds) {
            // Code 1 stands for a user who cancelled. The attempt leaves no trace in binds or
            // m_bound.
            connection.send(message.createReply(QVariantList{QVariant::fromValue(uint(1)), QVariantMap()}));
            return true;
        }
        binds << bind;
        PortalShortcutList taken;
        for (const PortalShortcut &s : bind.shortcuts) {
            const QString preferred = s.properties.value(QStringLiteral("preferred_trigger")).toString();
            // Only the description and the keys in words go back, not the preferred trigger. A
            // shortcut without one gets an empty trigger description.
            taken << PortalShortcut{
                s.id,
                {{QStringLiteral("description"), s.properties.value(QStringLiteral("description"))},
                 {QStringLiteral("trigger_description"), describe(preferred)}}};
        }
        // Replaces what the session had bound before rather than adding to it.
        m_bound[bind.session] = taken;
        // The quiet answer omits the shortcuts, yet m_bound already holds them, so a ListShortcuts
        // call still returns the keys.
        reply = quietBinds ? answer(message, {})
                           : answer(message, {{QStringLiteral("shortcuts"), QVariant::fromValue(taken)}});
    } else if (member == QLatin1String("ListShortcuts") && args.size() == 2) {
        ++listings;
        // A session that bound nothing gets an empty list, not an error.
        reply = answer(
            message, {{QStringLiteral("shortcuts"), QVariant::fromValue(m_bound.value(pathOf(args.at(1))))}});
    } else {
        reply = message.createErrorReply(QDBusError::UnknownMethod, member);
    }
    connection.send(reply);
    return true;
}

// Calls reach handleMessage() without being checked against this text, so the two are kept in step
// by hand: four, five and two input arguments, as tested there.
QString TestShortcutsPortal::introspect(const QString &) const
{
    return QStringLiteral(
        "<interface name=\"org.freedesktop.impl.portal.GlobalShortcuts\">"
        "<method name=\"CreateSession\"><arg type=\"o\" direction=\"in\"/><arg type=\"o\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/><arg type=\"a{sv}\" direction=\"out\"/></method>"
        "<method name=\"BindShortcuts\"><arg type=\"o\" direction=\"in\"/><arg type=\"o\" direction=\"in\"/>"
        "<arg type=\"a(sa{sv})\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/>"
        "<arg type=\"a{sv}\" direction=\"out\"/></method>"
        "<method name=\"ListShortcuts\"><arg type=\"o\" direction=\"in\"/><arg type=\"o\" direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/><arg type=\"a{sv}\" direction=\"out\"/></method>"
        "<signal name=\"Activated\"><arg type=\"o\"/><arg type=\"s\"/><arg type=\"t\"/><arg "
        "type=\"a{sv}\"/></signal>"
        "<signal name=\"Deactivated\"><arg type=\"o\"/><arg type=\"s\"/><arg type=\"t\"/><arg "
        "type=\"a{sv}\"/>"
        "</signal>"
        "<signal name=\"ShortcutsChanged\"><arg type=\"o\"/><arg type=\"a(sa{sv})\"/></signal>"
        "<property name=\"version\" type=\"u\" access=\"read\"/></interface>");
}
