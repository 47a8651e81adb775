/*
 * Plays both ends of a desktop tray: a watcher that keeps the list of items and hosts, and a host
 * that registers with it, asks items for properties, icons and menus, and records their signals.
 * Each has its own bus connection, so the host reaches even the watcher over the bus. Both live in
 * one process, so the host's method calls go through call(), which waits with the event loop
 * running; a blocking call would keep the watcher from answering. An item is known throughout as
 * bus name plus object path in one string, taken apart by split().
 */
#include "status_notifier_tray.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include "x11_driver.h"

namespace voxaly::test {

namespace {
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kCallTimeout = 25000;

// (ia{sv}av): an id, its properties, its children as variants of the same structure.
MenuEntry readEntry(const QDBusArgument &argument)
{
    MenuEntry entry;
    // Fields have to be read in the order of the signature, as a QDBusArgument is a cursor that
    // moves with each read. Each child sits in a variant with an argument of its own, which the
    // recursion reads.
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        entry.children << readEntry(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
    return entry;
}
} // namespace

StatusNotifierWatcher::StatusNotifierWatcher(QObject *parent)
    : QObject(parent), m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                                  QStringLiteral("test-sni-watcher")))
{
    m_owners.setConnection(m_connection);
    m_owners.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&m_owners, &QDBusServiceWatcher::serviceUnregistered, this, &StatusNotifierWatcher::ownerLeft);
}

StatusNotifierWatcher::~StatusNotifierWatcher()
{
    stop();
    QDBusConnection::disconnectFromBus(QStringLiteral("test-sni-watcher"));
}

bool StatusNotifierWatcher::start()
{
    if (!m_connection.isConnected())
        return false;
    if (!m_connection.registerObject(kWatcherPath, this,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                         QDBusConnection::ExportAllProperties))
        return false;
    m_started = m_connection.registerService(kWatcherService);
    // Taken back when the name is refused, so that a later start() can register the path again.
    if (!m_started)
        m_connection.unregisterObject(kWatcherPath);
    return m_started;
}

void StatusNotifierWatcher::stop()
{
    if (!m_started)
        return;
    m_connection.unregisterService(kWatcherService);
    m_connection.unregisterObject(kWatcherPath);
    m_started = false;
    // A watcher started again knows nothing, as a restarted panel's does.
    for (const QString &service : m_owners.watchedServices())
        m_owners.removeWatchedService(service);
    m_items.clear();
    m_hosts.clear();
}

// Needs a D-Bus call being delivered, since message() supplies the sender. A repeated registration
// is dropped without a second signal.
void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString &serviceOrPath)
{
    // An item names its bus name (its object then is /StatusNotifierItem) or, on the caller's
    // own connection, its object path.
    const QString sender = message().service();
    // From :1.42, "/Tray" becomes ":1.42/Tray"; the name "test.App" becomes
    // "test.App/StatusNotifierItem". The owner is then the part before the first slash.
    const QString item = serviceOrPath.startsWith(u'/') ? sender + serviceOrPath : serviceOrPath + kItemPath;
    const QString owner = item.left(item.indexOf(u'/'));
    if (m_items.contains(item))
        return;
    m_items << item;
    m_owners.addWatchedService(owner);
    Q_EMIT StatusNotifierItemRegistered(item);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString &service)
{
    if (m_hosts.contains(service))
        return;
    m_hosts << service;
    m_owners.addWatchedService(service);
    Q_EMIT StatusNotifierHostRegistered();
}

void StatusNotifierWatcher::ownerLeft(const QString &service)
{
    m_owners.removeWatchedService(service);
    // Backwards, so that removing an entry does not shift those still to be looked at; one owner
    // can have several items.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        const QString item = m_items.at(i);
        // The slash keeps the owner :1.4 from matching an item of :1.42.
        if (item.startsWith(service + u'/')) {
            m_items.removeAt(i);
            Q_EMIT StatusNotifierItemUnregistered(item);
        }
    }
    if (m_hosts.removeAll(service) > 0)
        Q_EMIT StatusNotifierHostUnregistered();
}

// An underscore marks the access key and is dropped, with the character after it kept as it is:
// "_Open" reads "Open" and "a__b" reads "a_b". A last underscore has nothing to mark and stays.
QString MenuEntry::label() const
{
    const QString marked = properties.value(QStringLiteral("label")).toString();
    QString shown;
    for (qsizetype i = 0; i < marked.size(); ++i) {
        if (marked.at(i) == u'_' && i + 1 < marked.size())
            ++i;
        shown += marked.at(i);
    }
    return shown;
}

// Depth first, comparing labels without their access key marks, and not testing the entry it is
// called on. Hidden and disabled entries are found too. The pointer leads into this tree, so the
// tree has to outlive it unchanged.
const MenuEntry *MenuEntry::find(const QString &text) const
{
    for (const MenuEntry &child : children) {
        if (child.label() == text)
            return &child;
        if (const MenuEntry *inner = child.find(text))
            return inner;
    }
    return nullptr;
}

// One line for each visible entry, with the marks in a fixed order: a checked, disabled entry with
// a submenu reads "Sync [x] (disabled) >", and its children follow two spaces further in.
QStringList MenuEntry::readAloud(const QString &indent) const
{
    QStringList lines;
    for (const MenuEntry &child : children) {
        // Properties at their default may be left out of a layout, so a missing one counts as
        // true.
        if (!child.properties.value(QStringLiteral("visible"), true).toBool())
            continue;
        if (child.isSeparator()) {
            lines << indent + QStringLiteral("---");
            continue;
        }
        QString line = indent + child.label();
        if (child.properties.value(QStringLiteral("toggle-type")) == QStringLiteral("checkmark"))
            line += child.properties.value(QStringLiteral("toggle-state")).toInt() == 1
                        ? QStringLiteral(" [x]")
                        : QStringLiteral(" [ ]");
        if (!child.properties.value(QStringLiteral("enabled"), true).toBool())
            line += QStringLiteral(" (disabled)");
        if (child.properties.value(QStringLiteral("children-display")) == QStringLiteral("submenu")) {
            lines << line + QStringLiteral(" >");
            lines << child.readAloud(indent + QStringLiteral("  "));
        } else {
            lines << line;
        }
    }
    return lines;
}

StatusNotifierHost::StatusNotifierHost()
    : m_connection(
          QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("test-sni-host"))),
      m_name(QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid()))
{
}

StatusNotifierHost::~StatusNotifierHost()
{
    stop();
    QDBusConnection::disconnectFromBus(QStringLiteral("test-sni-host"));
}

bool StatusNotifierHost::start()
{
    if (!m_connection.isConnected() || !m_watcher.start())
        return false;
    // Subscribed before this host announces itself, so that an item that waits for a host to
    // appear is not missed.
    m_connection.connect(kWatcherService, kWatcherPath, kWatcherService,
                         QStringLiteral("StatusNotifierItemRegistered"), this,
                         SLOT(onItemRegistered(QString)));
    m_connection.connect(kWatcherService, kWatcherPath, kWatcherService,
                         QStringLiteral("StatusNotifierItemUnregistered"), this,
                         SLOT(onItemUnregistered(QString)));
    if (!m_connection.registerService(m_name))
        return false;
    // Set before the registration is sent, so that stop() gives the name back even when that call
    // fails.
    m_started = true;
    QDBusMessage registration = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                               QStringLiteral("RegisterStatusNotifierHost"));
    registration << m_name;
    const std::optional<QDBusMessage> answer = call(registration);
    return answer && answer->type() == QDBusMessage::ReplyMessage && m_watcher.isHostRegistered();
}

void StatusNotifierHost::stop()
{
    if (!m_started)
        return;
    m_connection.unregisterService(m_name);
    m_watcher.stop();
    m_started = false;
}

std::optional<QDBusMessage> StatusNotifierHost::call(const QDBusMessage &message) const
{
    QDBusPendingCall pending = m_connection.asyncCall(message, kCallTimeout);
    // Waits 5 s past the D-Bus timeout, so a silent service normally ends as an error reply;
    // nullopt means that not even that came. Callers therefore check both for a value and for the
    // reply's type.
    if (!waitUntil([&] { return pending.isFinished(); }, kCallTimeout + 5000))
        return std::nullopt;
    return pending.reply();
}

// ":1.42/StatusNotifierItem" gives ":1.42" and "/StatusNotifierItem". Bus names hold no slash, so
// the first one is the border; the item has to contain one, as those built by the watcher do.
std::pair<QString, QString> StatusNotifierHost::split(const QString &item)
{
    const qsizetype slash = item.indexOf(u'/');
    return {item.left(slash), item.mid(slash)};
}

// Asks over the bus instead of reading the watcher directly, so it sees what another host would.
// The list is also empty when the call fails.
QStringList StatusNotifierHost::items() const
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kProperties, QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("RegisteredStatusNotifierItems");
    const std::optional<QDBusMessage> answer = call(get);
    if (!answer || answer->type() != QDBusMessage::ReplyMessage || answer->arguments().isEmpty())
        return {};
    return answer->arguments().constFirst().value<QDBusVariant>().variant().toStringList();
}

std::optional<QVariantMap> StatusNotifierHost::properties(const QString &item) const
{
    const auto [service, path] = split(item);
    QDBusMessage getAll =
        QDBusMessage::createMethodCall(service, path, kProperties, QStringLiteral("GetAll"));
    getAll << kItemInterface;
    const std::optional<QDBusMessage> answer = call(getAll);
    if (!answer || answer->type() != QDBusMessage::ReplyMessage || answer->arguments().isEmpty())
        return std::nullopt;
    return qdbus_cast<QVariantMap>(answer->arguments().constFirst());
}

QList<QImage> StatusNotifierHost::images(const QVariant &iconPixmap)
{
    // a(iiay): width, height, ARGB32 in network byte order.
    QList<QImage> out;
    const QDBusArgument argument = iconPixmap.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        // Skips an entry whose data does not fit its size: 22 × 22 needs 1936 bytes. The structure
        // is already closed, so the loop goes on at the next entry. The product is computed as
        // qsizetype to go beyond the range of int.
        if (width <= 0 || height <= 0 || bytes.size() != qsizetype(width) * height * 4)
            continue;
        QImage image(width, height, QImage::Format_ARGB32);
        const auto *source = reinterpret_cast<const uchar *>(bytes.constData());
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const uchar *p = source + (qsizetype(y) * width + x) * 4;
                // Bytes come as alpha, red, green, blue, and reading them one by one gives the
                // same on any host byte order: FF 10 20 30 becomes alpha 255, red 16, green 32,
                // blue 48.
                line[x] = qRgba(p[1], p[2], p[3], p[0]);
            }
        }
        out << image;
    }
    argument.endArray();
    return out;
}

// Empty when the item does not answer or names no menu, which layout() and menuEvent() treat as
// failure.
QString StatusNotifierHost::menuPath(const QString &item) const
{
    const std::optional<QVariantMap> props = properties(item);
    if (!props)
        return {};
    return props->value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
}

std::optional<std::pair<uint, MenuEntry>> StatusNotifierHost::layout(const QString &item) const
{
    const QString path = menuPath(item);
    if (path.isEmpty())
        return std::nullopt;
    QDBusMessage getLayout =
        QDBusMessage::createMethodCall(split(item).first, path, kMenuInterface, QStringLiteral("GetLayout"));
    // From the root entry 0, to any depth (-1), with all properties (an empty list of names).
    getLayout << 0 << -1 << QStringList();
    const std::optional<QDBusMessage> answer = call(getLayout);
    if (!answer || answer->type() != QDBusMessage::ReplyMessage || answer->arguments().size() != 2)
        return std::nullopt;
    const uint revision = answer->arguments().at(0).toUInt();
    return std::pair{revision, readEntry(answer->arguments().at(1).value<QDBusArgument>())};
}

bool StatusNotifierHost::menuEvent(const QString &item, int id, const QString &event) const
{
    const QString path = menuPath(item);
    if (path.isEmpty())
        return false;
    QDBusMessage send =
        QDBusMessage::createMethodCall(split(item).first, path, kMenuInterface, QStringLiteral("Event"));
    // Event takes an int, a string, a variant and a uint, so the data goes in a QDBusVariant and
    // the timestamp as uint; a plain int would not match the signature.
    send << id << event << QVariant::fromValue(QDBusVariant(QString())) << uint(0);
    const std::optional<QDBusMessage> answer = call(send);
    return answer && answer->type() == QDBusMessage::ReplyMessage;
}

bool StatusNotifierHost::activate(const QString &item, int x, int y) const
{
    const auto [service, path] = split(item);
    QDBusMessage press =
        QDBusMessage::createMethodCall(service, path, kItemInterface, QStringLiteral("Activate"));
    press << x << y;
    const std::optional<QDBusMessage> answer = call(press);
    // True means that the item answered the call, not that it showed anything.
    return answer && answer->type() == QDBusMessage::ReplyMessage;
}

int StatusNotifierHost::signalCount(const QString &item, const QString &member) const
{
    const QString service = split(item).first;
    int count = 0;
    for (const QDBusMessage &message : m_signals) {
        if (message.member() == member && message.service() == service)
            ++count;
    }
    return count;
}

void StatusNotifierHost::onItemRegistered(const QString &item)
{
    m_registered << item;
    const QString service = split(item).first;
    // Whatever path the menu is exported at, now or later.
    for (const QString &member : {QStringLiteral("NewIcon"), QStringLiteral("NewStatus"),
                                  QStringLiteral("NewTitle"), QStringLiteral("NewToolTip")})
        m_connection.connect(service, QString(), kItemInterface, member, this,
                             SLOT(onItemSignal(QDBusMessage)));
    for (const QString &member : {QStringLiteral("LayoutUpdated"), QStringLiteral("ItemsPropertiesUpdated")})
        m_connection.connect(service, QString(), kMenuInterface, member, this,
                             SLOT(onItemSignal(QDBusMessage)));
}

void StatusNotifierHost::onItemUnregistered(const QString &item)
{
    m_unregistered << item;
}

// Takes the whole message, so one slot serves signals with different arguments; signalCount()
// later tells them apart by member and sender.
void StatusNotifierHost::onItemSignal(const QDBusMessage &message)
{
    m_signals << message;
}

} // namespace voxaly::test
