#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>

#include <vector>

#include "hot_key_facility.h"
#include "x11_key_repeat.h"

struct xcb_connection_t;

namespace voxaly {

/// Global hot keys on X11: each combination is grabbed on the root window, once as is and once
/// with each of the lock modifiers (Caps Lock, Num Lock) that would otherwise hide it.
/// Command maps to Super (Mod4) and Option to Alt (Mod1). A held combination acts once: the
/// presses X repeats are ignored. When the keyboard mapping changes, the keys are looked up
/// again and grabbed where they are now.
class X11HotKeys : public QObject, public HotKeyFacility, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    X11HotKeys();
    ~X11HotKeys() override;

    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<> registerHotKey(QString identifier, HotKey hotKey, HotKeyPurpose purpose,
                                 std::function<void()> onKeyDown) override;
    QCoro::Task<> unregister(QString identifier) override;
    QCoro::Task<> unregisterAll() override;
    QList<QString> registeredIdentifiers() const override;
    QCoro::Task<> keysReleased(std::chrono::milliseconds limit) override;
    /// The keycodes grabbed now for @p identifier, in ascending order.
    QList<int> grabbedKeycodes(const QString &identifier) const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab
    {
        uint8_t keycode = 0;
        uint16_t modifiers = 0;
    };
    struct Registration
    {
        QString identifier;
        HotKey hotKey;
        std::vector<Grab> grabs;
        std::function<void()> onKeyDown;
    };

    bool ensureConnection();
    /// The grabs that make up @p hotKey on the keyboard as it is mapped now; empty when no key
    /// produces it.
    std::vector<Grab> grabsFor(const HotKey &hotKey) const;
    /// Asks for @p grabs; false when the server refused any of them.
    bool grab(const std::vector<Grab> &grabs);
    /// Gives back every grab and grabs each registration where its key is now.
    void followKeyboardMapping();
    bool grabbedElsewhere(const Grab &grab, const QString &except) const;
    /// Gives back every grab of every registration.
    void ungrabAll();
    /// Gives back those of @p grabs that no registration but @p owner's holds.
    void ungrabUnshared(const std::vector<Grab> &grabs, const QString &owner);

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_root = 0;
    bool m_filterInstalled = false;
    // The first event code of the XKB extension (0 without it): XKB tells its clients of
    // mapping changes through its own events instead of the core MappingNotify.
    uint8_t m_xkbFirstEvent = 0;
    bool m_followPending = false;
    X11KeyRepeat m_repeat;
    std::vector<Registration> m_registrations;
};

} // namespace voxaly
