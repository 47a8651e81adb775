#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>

#include <vector>

#include "platform/hot_key_facility.h"

struct xcb_connection_t;

namespace voxaly {

/// Global hot keys on X11: each combination is grabbed on the root window, once as is and once
/// with each of the lock modifiers (Caps Lock, Num Lock) that would otherwise hide it.
/// Command maps to Super (Mod4) and Option to Alt (Mod1).
class X11HotKeys : public QObject, public HotKeyFacility, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    X11HotKeys();
    ~X11HotKeys() override;

    QCoro::Task<> registerHotKey(QString identifier, HotKey hotKey, std::function<void()> onKeyDown) override;
    QCoro::Task<> unregister(QString identifier) override;
    QCoro::Task<> unregisterAll() override;
    QList<QString> registeredIdentifiers() const override;
    QCoro::Task<> keysReleased(std::chrono::milliseconds limit) override;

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
        std::vector<Grab> grabs;
        std::function<void()> onKeyDown;
    };

    bool ensureConnection();
    bool grabbedElsewhere(const Grab &grab, const QString &except) const;
    /// Gives back every grab of every registration.
    void ungrabAll();
    /// Gives back those of @p grabs that no registration but @p owner's holds.
    void ungrabUnshared(const std::vector<Grab> &grabs, const QString &owner);

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_root = 0;
    bool m_filterInstalled = false;
    std::vector<Registration> m_registrations;
};

} // namespace voxaly
