#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <optional>

#include "hot_key_facility.h"

namespace voxaly {

/// One entry of the portal's shortcut lists, `(sa{sv})`: an id and its properties
/// (`description`, `preferred_trigger` when asking; `trigger_description` in answers).
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut);

/// Holds the answer of one portal request, which comes as a signal of its Request object.
class PortalRequestWatch : public QObject
{
    Q_OBJECT
public:
    bool answered = false;
    uint response = 2;
    QVariantMap results;

public Q_SLOTS:
    void onResponse(const QDBusMessage &message);

Q_SIGNALS:
    void done();
};

/// System-wide shortcuts handed out by the desktop (`org.freedesktop.portal.GlobalShortcuts`),
/// as on Wayland, where no client may grab keys itself. One session per process; its shortcuts
/// are bound by the stable name of each registration's purpose, so the desktop keeps the keys the
/// user chose for it from one start to the next, and bound again only when one is missing or
/// its description or preferred keys changed. The registrations of a pass that drops and
/// registers everything again are gathered before anything is sent, so such a pass costs the
/// desktop nothing. A press reaches the handler registered last under its name.
class PortalGlobalShortcuts : public QObject, public HotKeyFacility
{
    Q_OBJECT
public:
    explicit PortalGlobalShortcuts(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalGlobalShortcuts() override;

    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<> registerHotKey(QString identifier, HotKey hotKey, HotKeyPurpose purpose,
                                 std::function<void()> onKeyDown) override;
    QCoro::Task<> unregister(QString identifier) override;
    QCoro::Task<> unregisterAll() override;
    QList<QString> registeredIdentifiers() const override;

    /// @p hotKey in the portal's words ("CTRL+ALT+LOGO+r"); empty when a key has no name there.
    static QString portalTrigger(const HotKey &hotKey);
    /// Waits until what is registered now has been bound (or binding failed); for tests and
    /// for callers that must know.
    QCoro::Task<bool> settled();

Q_SIGNALS:
    /// A binding round ended; @p bound tells whether the desktop took the shortcuts.
    void synced(bool bound);

private Q_SLOTS:
    void onActivated(const QDBusMessage &message);
    void onShortcutsChanged(const QDBusMessage &message);

private:
    struct Registration
    {
        QString identifier;
        QString name;
        QString description;
        QString trigger;
        std::function<void()> onKeyDown;
    };
    struct Bound
    {
        QString description;
        QString trigger;
        bool operator==(const Bound &) const = default;
    };

    /// Sends the portal a request and waits for its answer through the Request object;
    /// nothing when the call failed, was refused or got no answer in time.
    QCoro::Task<std::optional<QVariantMap>> request(QString method, QVariantList arguments,
                                                    std::chrono::milliseconds limit);
    QCoro::Task<bool> ensureSession();
    void scheduleSync();
    QCoro::Task<> sync();
    void takeTriggers(const PortalShortcutList &shortcuts);

    QDBusConnection m_bus;
    // A portal that restarts has forgotten the session: it is opened and bound again.
    QDBusServiceWatcher m_portalWatcher;
    std::optional<bool> m_available;
    QString m_session;
    std::vector<Registration> m_registrations;
    QHash<QString, Bound> m_bound; // by name: what the session holds
    QHash<QString, QString> m_triggers;
    QTimer m_syncTimer;
    bool m_syncing = false;
    bool m_syncAgain = false;
    bool m_dirty = false;
    bool m_lastBound = false;
    quint64 m_requests = 0;
    QList<QPointer<PortalRequestWatch>> m_pendingRequests;
};

} // namespace voxaly

Q_DECLARE_METATYPE(voxaly::PortalShortcut)
