#include "x11_hot_keys.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// Lock modifiers that are ignored when matching: Caps Lock and Num Lock (Mod2).
constexpr uint16_t kLockMasks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
// A combination is grabbed once per state of the lock modifiers: none, Caps Lock, Num Lock,
// both. X would otherwise not report it while a lock is on.
constexpr uint16_t kLockStates[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

uint16_t maskOf(HotKeyModifier modifier)
{
    switch (modifier) {
    case HotKeyModifier::Alt:
        return XCB_MOD_MASK_1;
    case HotKeyModifier::CapsLock:
        return XCB_MOD_MASK_LOCK;
    case HotKeyModifier::Control:
        return XCB_MOD_MASK_CONTROL;
    case HotKeyModifier::Meta:
        return XCB_MOD_MASK_4;
    case HotKeyModifier::Shift:
        return XCB_MOD_MASK_SHIFT;
    case HotKeyModifier::Fn:
        return 0; // the keyboard handles Fn itself; X never reports it
    }
    return 0;
}

constexpr std::chrono::milliseconds kKeyPoll{15};

// XKB's event types, the byte after the extension's event code (XKB protocol, "Events").
constexpr uint8_t kXkbNewKeyboardNotify = 0;
constexpr uint8_t kXkbMapNotify = 1;

bool isMappingChange(const xcb_generic_event_t *event, uint8_t xkbFirstEvent)
{
    const uint8_t type = event->response_type & ~0x80;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto *mapping = reinterpret_cast<const xcb_mapping_notify_event_t *>(event);
        return mapping->request == XCB_MAPPING_KEYBOARD || mapping->request == XCB_MAPPING_MODIFIER;
    }
    // Every XKB event has the extension's first event code; its kind is the next byte.
    if (xkbFirstEvent != 0 && type == xkbFirstEvent) {
        const uint8_t xkbType = reinterpret_cast<const uint8_t *>(event)[1];
        return xkbType == kXkbNewKeyboardNotify || xkbType == kXkbMapNotify;
    }
    return false;
}

QString describe(const HotKey &hotKey)
{
    QStringList parts;
    for (HotKeyModifier m : hotKey.modifiers) {
        switch (m) {
        case HotKeyModifier::Alt:
            parts << u"Alt"_s;
            break;
        case HotKeyModifier::CapsLock:
            parts << u"CapsLock"_s;
            break;
        case HotKeyModifier::Control:
            parts << u"Control"_s;
            break;
        case HotKeyModifier::Fn:
            parts << u"Fn"_s;
            break;
        case HotKeyModifier::Meta:
            parts << u"Super"_s;
            break;
        case HotKeyModifier::Shift:
            parts << u"Shift"_s;
            break;
        }
    }
    parts << QString(QChar(hotKey.key)).toUpper();
    return parts.join(u'+');
}
} // namespace

X11HotKeys::X11HotKeys() = default;

X11HotKeys::~X11HotKeys()
{
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    ungrabAll();
}

void X11HotKeys::ungrabAll()
{
    if (!m_connection)
        return;
    for (const Registration &r : m_registrations)
        for (const Grab &g : r.grabs)
            xcb_ungrab_key(m_connection, g.keycode, m_root, g.modifiers);
    xcb_flush(m_connection);
}

void X11HotKeys::ungrabUnshared(const std::vector<Grab> &grabs, const QString &owner)
{
    if (!m_connection)
        return;
    for (const Grab &g : grabs)
        if (!grabbedElsewhere(g, owner))
            xcb_ungrab_key(m_connection, g.keycode, m_root, g.modifiers);
    xcb_flush(m_connection);
}

bool X11HotKeys::ensureConnection()
{
    if (m_connection)
        return true;
    // A checked cast: without a GUI application (command-line tools, GUI-less tests) there is no
    // display to grab keys on.
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *app = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!app || !app->connection())
        return false;
    m_connection = app->connection();
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    m_root = it.data ? it.data->root : 0;
    static constexpr char kXkbName[] = "XKEYBOARD";
    xcb_query_extension_reply_t *xkb = xcb_query_extension_reply(
        m_connection, xcb_query_extension(m_connection, sizeof kXkbName - 1, kXkbName), nullptr);
    m_xkbFirstEvent = xkb && xkb->present ? xkb->first_event : 0;
    std::free(xkb);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filterInstalled = true;
    // This object outlives the application, whose connection goes with it: give the keys
    // back while the connection is still open, and never touch it afterwards.
    connect(QCoreApplication::instance(), &QObject::destroyed, this, [this] {
        ungrabAll();
        m_connection = nullptr;
        m_root = 0;
        m_filterInstalled = false;
    });
    return m_root != 0;
}

std::vector<X11HotKeys::Grab> X11HotKeys::grabsFor(const HotKey &hotKey) const
{
    uint16_t mask = 0;
    for (HotKeyModifier m : hotKey.modifiers)
        mask |= maskOf(m);

    // Letters and digits have X key symbols equal to their code points. The symbols are read
    // afresh each time: after a mapping change they may sit on other keys.
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, xcb_keysym_t(hotKey.key));
    std::vector<uint8_t> keycodes;
    for (xcb_keycode_t *c = codes; c && *c != XCB_NO_SYMBOL; ++c)
        keycodes.push_back(*c);
    std::free(codes);
    xcb_key_symbols_free(symbols);
    std::sort(keycodes.begin(), keycodes.end());
    keycodes.erase(std::unique(keycodes.begin(), keycodes.end()), keycodes.end());

    std::vector<Grab> grabs;
    for (uint8_t code : keycodes) {
        for (uint16_t locks : kLockStates) {
            const Grab grab{code, uint16_t(mask | locks)};
            // A combination that names a lock itself has fewer distinct states.
            if (std::none_of(grabs.begin(), grabs.end(), [&](const Grab &g) {
                    return g.keycode == grab.keycode && g.modifiers == grab.modifiers;
                }))
                grabs.push_back(grab);
        }
    }
    return grabs;
}

bool X11HotKeys::grab(const std::vector<Grab> &grabs)
{
    std::vector<xcb_void_cookie_t> cookies;
    for (const Grab &g : grabs)
        cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, g.modifiers, g.keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool granted = true;
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            granted = false;
            std::free(error);
        }
    }
    return granted;
}

QCoro::Task<bool> X11HotKeys::isAvailable()
{
    co_return ensureConnection();
}

QCoro::Task<> X11HotKeys::registerHotKey(QString identifier, HotKey hotKey, HotKeyPurpose purpose,
                                         std::function<void()> onKeyDown)
{
    Q_UNUSED(purpose) // X keeps no list of shortcuts to show it in
    if (!ensureConnection())
        throw HotKeyError("Global shortcuts need an X11 session");
    const QString name = describe(hotKey);
    if (hotKey.key <= 0 || hotKey.key > 0x7e)
        throw HotKeyError("Cannot register " + name.toStdString() + ": the key has no X11 key symbol");

    Registration registration;
    registration.identifier = identifier;
    registration.hotKey = hotKey;
    registration.onKeyDown = std::move(onKeyDown);
    registration.grabs = grabsFor(hotKey);
    if (registration.grabs.empty())
        throw HotKeyError("Cannot register " + name.toStdString() + ": no key of the keyboard produces it");
    if (!grab(registration.grabs)) {
        // Give back whatever part of the combination was granted, unless another of our
        // registrations holds it.
        ungrabUnshared(registration.grabs, identifier);
        throw HotKeyError("Cannot register " + name.toStdString() + ": another application holds it");
    }
    m_registrations.push_back(std::move(registration));
    qCDebug(lcPlatform).noquote() << "Registered the global shortcut" << name;
    co_return;
}

void X11HotKeys::followKeyboardMapping()
{
    m_followPending = false;
    if (!m_connection)
        return;
    ungrabAll();
    for (Registration &r : m_registrations) {
        r.grabs = grabsFor(r.hotKey);
        // A key that moved onto a combination another application holds is lost until the
        // next registration; the others stay in force.
        if (r.grabs.empty() || !grab(r.grabs))
            qCWarning(lcPlatform).noquote() << "After the keyboard mapping changed, the global shortcut"
                                            << describe(r.hotKey) << "could not be grabbed again";
    }
    xcb_flush(m_connection);
    qCDebug(lcPlatform) << "Grabbed the global shortcuts again for the new keyboard mapping";
}

QList<int> X11HotKeys::grabbedKeycodes(const QString &identifier) const
{
    QList<int> codes;
    for (const Registration &r : m_registrations) {
        if (r.identifier != identifier)
            continue;
        for (const Grab &g : r.grabs)
            if (!codes.contains(g.keycode))
                codes << g.keycode;
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

bool X11HotKeys::grabbedElsewhere(const Grab &grab, const QString &except) const
{
    for (const Registration &r : m_registrations) {
        if (r.identifier == except)
            continue;
        for (const Grab &g : r.grabs)
            if (g.keycode == grab.keycode && g.modifiers == grab.modifiers)
                return true;
    }
    return false;
}

QCoro::Task<> X11HotKeys::unregister(QString identifier)
{
    auto it = std::find_if(m_registrations.begin(), m_registrations.end(),
                           [&](const Registration &r) { return r.identifier == identifier; });
    if (it == m_registrations.end())
        co_return;
    const Registration removed = std::move(*it);
    m_registrations.erase(it);
    ungrabUnshared(removed.grabs, identifier);
}

QCoro::Task<> X11HotKeys::unregisterAll()
{
    ungrabAll();
    m_registrations.clear();
    co_return;
}

QList<QString> X11HotKeys::registeredIdentifiers() const
{
    QList<QString> ids;
    for (const Registration &r : m_registrations)
        ids << r.identifier;
    return ids;
}

QCoro::Task<> X11HotKeys::keysReleased(std::chrono::milliseconds limit)
{
    QPointer<X11HotKeys> self(this);
    QElapsedTimer waited;
    waited.start();
    while (self && m_connection && waited.elapsed() < limit.count()) {
        // The logical state, the one X ends its grab on; also what synthetic keys change.
        xcb_query_keymap_reply_t *keymap =
            xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr);
        const bool held = keymap && std::any_of(std::begin(keymap->keys), std::end(keymap->keys),
                                                [](uint8_t bits) { return bits != 0; });
        std::free(keymap);
        if (!held)
            co_return;
        co_await QCoro::sleepFor(kKeyPoll);
    }
}

bool X11HotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_registrations.empty())
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & ~0x80;
    if (isMappingChange(event, m_xkbFirstEvent)) {
        // Once per burst of notifications (xmodmap sends one per changed key), after Qt has
        // read the new mapping too; the event stays Qt's.
        if (!m_followPending) {
            m_followPending = true;
            QTimer::singleShot(0, this, &X11HotKeys::followKeyboardMapping);
        }
        return false;
    }
    if (type == XCB_KEY_RELEASE) {
        // Seen whichever window it is reported to: a key left down would swallow its next press.
        const auto *release = reinterpret_cast<xcb_key_release_event_t *>(event);
        m_repeat.released(release->detail, release->time);
        return false;
    }
    if (type != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    if (press->event != m_root)
        return false;
    const uint16_t state = press->state & ~kLockMasks & 0xff;
    std::vector<std::function<void()>> handlers;
    for (const Registration &r : m_registrations) {
        for (const Grab &g : r.grabs) {
            if (g.keycode == press->detail && (g.modifiers & ~kLockMasks) == state) {
                handlers.push_back(r.onKeyDown);
                break;
            }
        }
    }
    if (handlers.empty())
        return false;
    // A held combination acts once; the presses X repeats are swallowed.
    if (m_repeat.isRepeat(press->detail, press->time))
        return true;
    // Run after the event has been dispatched: a handler may register or unregister keys.
    for (auto &handler : handlers)
        QTimer::singleShot(0, this, handler);
    return true;
}

} // namespace voxaly
