#pragma once

// Reads another program's interface as assistive technology does: through the AT-SPI
// accessibility bus. Tests find what is on screen by its visible text and where it is, then
// act on it through x11_driver.h like a user. The program under test must run with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in the same D-Bus session.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace voxaly::test {

struct AccessibleNode
{
    QString service;
    QString path;
    QString name;
    QString role;
    QRect extents; // screen coordinates
    bool showing = false;
    bool checked = false; // a switch's or check box's state
};

class AtspiDriver
{
public:
    AtspiDriver();
    ~AtspiDriver();

    bool isConnected() const { return m_bus && m_bus->isConnected(); }

    /// The accessibility bus name of the application run by process @p pid, once it registered.
    std::optional<QString> applicationOf(qint64 pid) const;

    /// Every node of the application's tree that is showing on screen, depth first.
    QList<AccessibleNode> showingNodes(const QString &service) const;

    /// The first showing node whose name is @p name (and role @p role, when given); with
    /// @p last, the last one in tree order, which is the one drawn on top (an open dialog's).
    std::optional<AccessibleNode> find(const QString &service, const QString &name, const QString &role = {},
                                       bool last = false) const;

    /// Runs the node's first action (a button's press) as an assistive tool would: no pointer,
    /// so it works where the test cannot place one (a Wayland client's windows).
    bool doAction(const AccessibleNode &node) const;

    /// The names of all showing nodes, for assertions and failure messages.
    QStringList showingNames(const QString &service) const;

    /// What @p node holds as text (an edit field's content), through its Text interface;
    /// nothing when it has none.
    std::optional<QString> text(const AccessibleNode &node) const;

private:
    static constexpr uint StateChecked = 4;
    static constexpr uint StateShowing = 25;

    QDBusMessage call(const QString &service, const QString &path, const QString &interface,
                      const QString &method, const QVariantList &arguments = {}) const;

    QVariant property(const QString &service, const QString &path, const QString &name) const;

    QList<std::pair<QString, QString>> children(const QString &service, const QString &path) const;

    /// The first word of the node's state set (AT-SPI's StateType bits below 32).
    uint states(const QString &service, const QString &path) const;

    QRect extents(const QString &service, const QString &path) const;

    void walk(const QString &service, const QString &path, QList<AccessibleNode> &nodes, int depth) const;

    std::optional<QDBusConnection> m_bus;
};

} // namespace voxaly::test
