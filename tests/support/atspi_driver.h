#pragma once

// Reads another program's interface as assistive technology does: through the AT-SPI
// accessibility bus. Tests find what is on screen by its visible text and where it is, then
// act on it through x11_driver.h like a user. The program under test must run with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in the same D-Bus session.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QList>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace voxaly::test {

struct AccessibleNode
{
    QString service;
    QString path;
    QString name;
    QString role;
    QRect extents; // screen coordinates
    bool showing = false;
};

class AtspiDriver
{
public:
    AtspiDriver()
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        m_bus = QDBusConnection::connectToBus(reply.arguments().constFirst().toString(),
                                              QStringLiteral("voxaly-test-atspi"));
    }
    ~AtspiDriver() { QDBusConnection::disconnectFromBus(QStringLiteral("voxaly-test-atspi")); }

    bool isConnected() const { return m_bus && m_bus->isConnected(); }

    /// The accessibility bus name of the application run by process @p pid, once it registered.
    std::optional<QString> applicationOf(qint64 pid) const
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

    /// Every node of the application's tree that is showing on screen, depth first.
    QList<AccessibleNode> showingNodes(const QString &service) const
    {
        QList<AccessibleNode> nodes;
        walk(service, QStringLiteral("/org/a11y/atspi/accessible/root"), nodes, 0);
        return nodes;
    }

    /// The first showing node whose name is @p name (and role @p role, when given); with
    /// @p last, the last one in tree order, which is the one drawn on top (an open dialog's).
    std::optional<AccessibleNode> find(const QString &service, const QString &name, const QString &role = {},
                                       bool last = false) const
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

    /// The names of all showing nodes, for assertions and failure messages.
    QStringList showingNames(const QString &service) const
    {
        QStringList names;
        for (const AccessibleNode &node : showingNodes(service)) {
            if (!node.name.isEmpty())
                names << node.name;
        }
        return names;
    }

private:
    static constexpr uint StateShowing = 25;

    QDBusMessage call(const QString &service, const QString &path, const QString &interface,
                      const QString &method, const QVariantList &arguments = {}) const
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
            return QDBusMessage::createError(QDBusError::Timeout,
                                             QStringLiteral("no answer from ") + service);
        return pending.reply();
    }

    QVariant property(const QString &service, const QString &path, const QString &name) const
    {
        const QDBusMessage reply =
            call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.a11y.atspi.Accessible"), name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    QList<std::pair<QString, QString>> children(const QString &service, const QString &path) const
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

    bool isShowing(const QString &service, const QString &path) const
    {
        const QDBusMessage reply =
            call(service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        QList<uint> words;
        reply.arguments().constFirst().value<QDBusArgument>() >> words;
        return words.size() > 0 && (words.at(0) & (1u << StateShowing));
    }

    QRect extents(const QString &service, const QString &path) const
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

    void walk(const QString &service, const QString &path, QList<AccessibleNode> &nodes, int depth) const
    {
        if (depth > 64)
            return;
        for (const auto &[childService, childPath] : children(service, path)) {
            if (!isShowing(childService, childPath))
                continue;
            AccessibleNode node;
            node.service = childService;
            node.path = childPath;
            node.showing = true;
            node.name = property(childService, childPath, QStringLiteral("Name")).toString();
            const QDBusMessage role =
                call(childService, childPath, QStringLiteral("org.a11y.atspi.Accessible"),
                     QStringLiteral("GetRoleName"));
            if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty())
                node.role = role.arguments().constFirst().toString();
            node.extents = extents(childService, childPath);
            nodes.append(node);
            walk(childService, childPath, nodes, depth + 1);
        }
    }

    std::optional<QDBusConnection> m_bus;
};

} // namespace voxaly::test
