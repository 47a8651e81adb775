#include "atspi_driver.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

namespace voxaly::test {

AtspiDriver::AtspiDriver()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    m_bus = QDBusConnection::connectToBus(reply.arguments().constFirst().toString(),
                                          QStringLiteral("voxaly-test-atspi"));
}

AtspiDriver::~AtspiDriver()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("voxaly-test-atspi"));
}

std::optional<QString> AtspiDriver::applicationOf(qint64 pid) const
{
    if (!isConnected())
        return std::nullopt;
    for (const auto &[service, path] : children(QStringLiteral("org.a11y.atspi.Registry"),
                                                QStringLiteral("/org/a11y/atspi/accessible/root"))) {
        const auto owner = m_bus->interface()->servicePid(service);
        if (owner.isValid() && qint64(owner.value()) == pid)
            return service;
    }
    return std::nullopt;
}

QList<AccessibleNode> AtspiDriver::showingNodes(const QString &service) const
{
    QList<AccessibleNode> nodes;
    walk(service, QStringLiteral("/org/a11y/atspi/accessible/root"), nodes, 0);
    return nodes;
}

std::optional<AccessibleNode> AtspiDriver::find(const QString &service, const QString &name,
                                                const QString &role, bool last) const
{
    std::optional<AccessibleNode> found;
    for (const AccessibleNode &node : showingNodes(service)) {
        if (node.name == name && (role.isEmpty() || node.role == role)) {
            found = node;
            if (!last)
                break;
        }
    }
    return found;
}

QStringList AtspiDriver::showingNames(const QString &service) const
{
    QStringList names;
    for (const AccessibleNode &node : showingNodes(service)) {
        if (!node.name.isEmpty())
            names << node.name;
    }
    return names;
}

bool AtspiDriver::doAction(const AccessibleNode &node) const
{
    const QString action = QStringLiteral("org.a11y.atspi.Action");
    // The press, not whichever comes first (focusing is an action as well).
    const QDBusMessage counted =
        call(node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("Get"), {action, QStringLiteral("NActions")});
    const int count = counted.arguments().value(0).value<QDBusVariant>().variant().toInt();
    for (int i = 0; i < count; ++i) {
        const QString name = call(node.service, node.path, action, QStringLiteral("GetName"), {i})
                                 .arguments()
                                 .value(0)
                                 .toString();
        if (name.compare(QLatin1String("press"), Qt::CaseInsensitive) != 0 &&
            name.compare(QLatin1String("toggle"), Qt::CaseInsensitive) != 0)
            continue;
        const QDBusMessage reply = call(node.service, node.path, action, QStringLiteral("DoAction"), {i});
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    }
    return false;
}

QDBusMessage AtspiDriver::call(const QString &service, const QString &path, const QString &interface,
                               const QString &method, const QVariantList &arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // A walk makes hundreds of calls while the program may be busy starting: the test's
    // own servers (notifications) must keep answering it meanwhile. A timer of our own
    // bounds the wait: QDBus::BlockWithGui was seen waiting for minutes past its timeout.
    constexpr int kTimeoutMs = 5000;
    QDBusPendingCall pending = m_bus->asyncCall(message, kTimeoutMs);
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kTimeoutMs + 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!pending.isFinished())
        return QDBusMessage::createError(QDBusError::Timeout, QStringLiteral("no answer from ") + service);
    return pending.reply();
}

std::optional<QString> AtspiDriver::text(const AccessibleNode &node) const
{
    const QDBusMessage reply = call(node.service, node.path, QStringLiteral("org.a11y.atspi.Text"),
                                    QStringLiteral("GetText"), {0, -1});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst().toString();
}

QVariant AtspiDriver::property(const QString &service, const QString &path, const QString &name) const
{
    const QDBusMessage reply =
        call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {QStringLiteral("org.a11y.atspi.Accessible"), name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QList<std::pair<QString, QString>> AtspiDriver::children(const QString &service, const QString &path) const
{
    QList<std::pair<QString, QString>> result;
    const QDBusMessage reply =
        call(service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return result;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString childService;
        QDBusObjectPath childPath;
        argument.beginStructure();
        argument >> childService >> childPath;
        argument.endStructure();
        result.append({childService, childPath.path()});
    }
    argument.endArray();
    return result;
}

uint AtspiDriver::states(const QString &service, const QString &path) const
{
    const QDBusMessage reply =
        call(service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    QList<uint> words;
    reply.arguments().constFirst().value<QDBusArgument>() >> words;
    return words.isEmpty() ? 0 : words.at(0);
}

QRect AtspiDriver::extents(const QString &service, const QString &path) const
{
    const QDBusMessage reply = call(service, path, QStringLiteral("org.a11y.atspi.Component"),
                                    QStringLiteral("GetExtents"), {QVariant::fromValue(0u)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    int x = 0, y = 0, w = 0, h = 0;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginStructure();
    argument >> x >> y >> w >> h;
    argument.endStructure();
    return {x, y, w, h};
}

void AtspiDriver::walk(const QString &service, const QString &path, QList<AccessibleNode> &nodes,
                       int depth) const
{
    if (depth > 64)
        return;
    for (const auto &[childService, childPath] : children(service, path)) {
        const uint state = states(childService, childPath);
        if (!(state & (1u << StateShowing)))
            continue;
        AccessibleNode node;
        node.service = childService;
        node.path = childPath;
        node.showing = true;
        node.checked = state & (1u << StateChecked);
        node.name = property(childService, childPath, QStringLiteral("Name")).toString();
        const QDBusMessage role = call(childService, childPath, QStringLiteral("org.a11y.atspi.Accessible"),
                                       QStringLiteral("GetRoleName"));
        if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty())
            node.role = role.arguments().constFirst().toString();
        node.extents = extents(childService, childPath);
        nodes.append(node);
        walk(childService, childPath, nodes, depth + 1);
    }
}

} // namespace voxaly::test
