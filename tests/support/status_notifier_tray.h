#pragma once

// A StatusNotifierItem tray on the session bus, as KDE Plasma and GNOME's AppIndicator extension
// offer one: the watcher (org.kde.StatusNotifierWatcher) and a host registered with it, each on
// a connection of its own, so that every call between them and the items crosses the bus. The
// host reads items and their menus (com.canonical.dbusmenu) as a panel would, and keeps every
// signal they send. Qt decides on its tray once, when the first icon is made: the tray must be
// up before the program under test starts.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace voxaly::test {

/// org.kde.StatusNotifierWatcher: keeps the registered items and hosts, and forgets an item or
/// host whose owner leaves the bus.
class StatusNotifierWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit StatusNotifierWatcher(QObject *parent = nullptr);
    ~StatusNotifierWatcher() override;

    /// Takes the name on a connection of its own; false when another watcher holds it.
    bool start();
    void stop();

    QStringList registeredItems() const { return m_items; }
    bool isHostRegistered() const { return !m_hosts.isEmpty(); }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &serviceOrPath);
    void RegisterStatusNotifierHost(const QString &service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    void ownerLeft(const QString &service);

    QDBusConnection m_connection;
    QDBusServiceWatcher m_owners;
    QStringList m_items; // "service/path"
    QStringList m_hosts;
    bool m_started = false;
};

/// One entry of an item's menu as com.canonical.dbusmenu's GetLayout gives it.
struct MenuEntry
{
    int id = 0;
    QVariantMap properties;
    QList<MenuEntry> children;

    /// The label as a panel shows it: dbusmenu marks a mnemonic with '_' and writes '_' as "__".
    QString label() const;
    bool isSeparator() const
    {
        return properties.value(QStringLiteral("type")) == QStringLiteral("separator");
    }
    /// The first entry, at any depth, whose label is @p text.
    const MenuEntry *find(const QString &text) const;
    /// The entries below this one as a reader hears them, one line each: the label, then "[x]"
    /// or "[ ]" for a check mark, "(disabled)", ">" for a submenu, whose entries follow indented.
    QStringList readAloud(const QString &indent = {}) const;
};

/// The host side of the tray: registered with the watcher, it follows the items and their
/// menus over the bus.
class StatusNotifierHost : public QObject
{
    Q_OBJECT
public:
    StatusNotifierHost();
    ~StatusNotifierHost() override;

    /// Starts the watcher, takes a host name and registers it with the watcher over the bus;
    /// true once the watcher says a host is registered.
    bool start();
    void stop();

    /// The items, as the watcher's RegisteredStatusNotifierItems property says over the bus.
    QStringList items() const;
    /// Items announced through StatusNotifierItemRegistered / StatusNotifierItemUnregistered.
    QStringList registered() const { return m_registered; }
    QStringList unregistered() const { return m_unregistered; }

    /// Every property of org.kde.StatusNotifierItem of @p item, or nothing when it does not
    /// answer.
    std::optional<QVariantMap> properties(const QString &item) const;
    /// The images of an IconPixmap property value, in ARGB32.
    static QList<QImage> images(const QVariant &iconPixmap);

    /// The whole menu of @p item and its revision.
    std::optional<std::pair<uint, MenuEntry>> layout(const QString &item) const;
    /// Sends com.canonical.dbusmenu Event(id, event) as a panel does when the user acts.
    bool menuEvent(const QString &item, int id, const QString &event = QStringLiteral("clicked")) const;
    /// Calls Activate (a press with the primary button) on @p item at @p x, @p y.
    bool activate(const QString &item, int x, int y) const;

    /// How many times @p item sent the signal @p member (NewIcon, LayoutUpdated,
    /// ItemsPropertiesUpdated, …) since it registered.
    int signalCount(const QString &item, const QString &member) const;

private Q_SLOTS:
    void onItemRegistered(const QString &item);
    void onItemUnregistered(const QString &item);
    void onItemSignal(const QDBusMessage &message);

private:
    /// A call across the bus, answered while the loop runs: the watcher answers from this thread.
    std::optional<QDBusMessage> call(const QDBusMessage &message) const;
    static std::pair<QString, QString> split(const QString &item);
    QString menuPath(const QString &item) const;

    StatusNotifierWatcher m_watcher;
    QDBusConnection m_connection;
    QString m_name;
    QStringList m_registered;
    QStringList m_unregistered;
    QList<QDBusMessage> m_signals;
    bool m_started = false;
};

} // namespace voxaly::test
