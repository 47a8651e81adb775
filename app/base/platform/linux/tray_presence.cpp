/*
 * Finds out whether the desktop has a tray to show an icon in, and signals when one may have come.
 * There are two kinds: a StatusNotifier host, asked for over the session bus, and on X11 an XEmbed
 * manager, known by the selection it owns. offered() looks once at both, while listen() watches
 * for later arrivals until stopListening(). Every sign of arrival ends in maybeArrived, which is
 * only a hint, so the state has to be asked again.
 */
#include "tray_presence.h"

#include <QByteArray>
#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

#include "logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// Serves both as the bus name and as the name of the interface.
const QString kWatcherService = u"org.kde.StatusNotifierWatcher"_s;
const QString kWatcherPath = u"/StatusNotifierWatcher"_s;
constexpr int kWatcherTimeoutMs = 5000;

bool onX11()
{
    return QGuiApplication::platformName() == u"xcb"_s;
}

// The zero asks the server to create an atom that does not exist yet, so a tray that comes later
// can still be recognised by it. XCB_ATOM_NONE means the request failed.
xcb_atom_t atom(xcb_connection_t *connection, const QByteArray &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// The selection an XEmbed tray manager owns for the screen Qt shows on.
QByteArray traySelection(int screen)
{
    // Screen 0 gives "_NET_SYSTEM_TRAY_S0".
    return "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
}
} // namespace

TrayPresence::TrayPresence() = default;

TrayPresence::~TrayPresence()
{
    stopListening();
}

// The X11 check blocks for its short round trips and comes first; when it finds a tray, the bus is
// not asked.
QCoro::Task<bool> TrayPresence::offered()
{
    if (onX11() && xembedManager())
        co_return true;
    auto host = statusNotifierHost();
    const bool registered = co_await host;
    co_return registered;
}

QCoro::Task<bool> TrayPresence::statusNotifierHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << kWatcherService << u"IsStatusNotifierHostRegistered"_s;
    // Asking must not start a watcher: there is none until the desktop's panel brings one.
    get.setAutoStartService(false);
    QDBusPendingCall pending = bus.asyncCall(get, kWatcherTimeoutMs);
    const QDBusMessage reply = co_await pending;
    // An error reply, as when no watcher runs, and a timeout both count as no host.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return false;
    // Properties.Get wraps the value in a variant, which has to be unpacked before the boolean can
    // be read.
    co_return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool TrayPresence::xembedManager() const
{
    // This borrows Qt's own connection, so it must not be closed here.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // The screen DISPLAY names is the one Qt shows on.
    int screen = 0;
    if (const char *display = std::getenv("DISPLAY")) {
        const QByteArray name(display);
        const qsizetype dot = name.lastIndexOf('.');
        // Only a dot after the last colon starts a screen number: ":0.1" gives 1, ":0" stays at 0,
        // and dots in a host name are passed over.
        if (dot > name.lastIndexOf(':'))
            screen = name.mid(dot + 1).toInt();
    }
    const xcb_atom_t selection = atom(connection, traySelection(screen));
    if (selection == xcb_atom_t(XCB_ATOM_NONE))
        return false;
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    // The selection's name may exist with nobody holding it; only an owner window shows that a
    // tray manager runs.
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

// Calling it again while listening does nothing, so no signal is connected twice.
void TrayPresence::listen()
{
    if (m_listening)
        return;
    m_listening = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_watcher = std::make_unique<QDBusServiceWatcher>(kWatcherService, bus,
                                                          QDBusServiceWatcher::WatchForRegistration);
        connect(m_watcher.get(), &QDBusServiceWatcher::serviceRegistered, this, &TrayPresence::maybeArrived);
        // The watcher service can be up before any host has joined it, so the host's own
        // registration is watched as well.
        bus.connect(kWatcherService, kWatcherPath, kWatcherService, u"StatusNotifierHostRegistered"_s, this,
                    SLOT(onHostRegistered()));
    }
    if (onX11())
        listenToScreen();
    // A tray that came between the last look and now has sent its signs already.
    QMetaObject::invokeMethod(this, &TrayPresence::maybeArrived, Qt::QueuedConnection);
}

void TrayPresence::stopListening()
{
    if (!m_listening)
        return;
    m_listening = false;
    m_watcher.reset();
    // The arguments must equal those given in listen(), or the connection would stay in place.
    QDBusConnection::sessionBus().disconnect(kWatcherService, kWatcherPath, kWatcherService,
                                             u"StatusNotifierHostRegistered"_s, this,
                                             SLOT(onHostRegistered()));
    // The notifier goes before the connection, because xcb_disconnect closes the descriptor it
    // watches.
    delete m_screenEvents;
    m_screenEvents = nullptr;
    if (m_screen) {
        xcb_disconnect(m_screen);
        m_screen = nullptr;
    }
}

void TrayPresence::onHostRegistered()
{
    Q_EMIT maybeArrived();
}

void TrayPresence::listenToScreen()
{
    int screenNumber = 0;
    // A connection of its own, so the events polled here are not taken from Qt's queue. It also
    // reports the screen that DISPLAY selects.
    m_screen = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even on failure, and that still has to be released with
    // xcb_disconnect.
    if (xcb_connection_has_error(m_screen)) {
        qCWarning(lcPlatform) << "Cannot watch the screen for a tray to arrive";
        xcb_disconnect(m_screen);
        m_screen = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_screen));
    // The setup lists the screens in order, so this steps to the chosen one and stops if the list
    // runs out.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return;
    m_trayAtom = atom(m_screen, traySelection(screenNumber));
    m_managerAtom = atom(m_screen, "MANAGER");
    // Tray managers send their announcement to root-window clients that selected this event mask.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_screen, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    // No reply is awaited for the request, so without the flush it could stay in the output
    // buffer.
    xcb_flush(m_screen);
    m_screenEvents = new QSocketNotifier(xcb_get_file_descriptor(m_screen), QSocketNotifier::Read, this);
    connect(m_screenEvents, &QSocketNotifier::activated, this, &TrayPresence::readScreenEvents);
}

void TrayPresence::readScreenEvents()
{
    bool arrived = false;
    // One wake-up may bring several events, so the queue is emptied; each event was allocated by
    // xcb and is freed here.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_screen)) {
        // A new tray manager says so to the root window with a MANAGER message naming its selection.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            // In a MANAGER message the first value is a timestamp and the second the selection's
            // atom, which tells a tray on this screen from managers of other selections.
            if (message->type == m_managerAtom && message->format == 32 &&
                message->data.data32[1] == m_trayAtom)
                arrived = true;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_screen)) {
        delete m_screenEvents;
        m_screenEvents = nullptr;
    }
    // Sent once after the loop, however many matching messages were read.
    if (arrived)
        Q_EMIT maybeArrived();
}

} // namespace voxaly
