#pragma once

// The desktop's side of the appearance setting for tests: owns org.freedesktop.portal.Desktop
// on its own connection to the session bus and answers org.freedesktop.portal.Settings (Read,
// ReadOne) with a colour scheme that the test sets, announcing each change through
// SettingChanged as a desktop's portal does.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>

class TestDesktopPortal : public QDBusVirtualObject
{
public:
    /// @p version 1 is a portal before ReadOne: it has Read only, with the value wrapped twice.
    explicit TestDesktopPortal(uint colorScheme = 0, int version = 2,
                               const QString &connectionName = QStringLiteral("test-desktop-portal"));
    ~TestDesktopPortal() override;

    /// Takes the name; false when the bus is missing or another owner holds it.
    bool start();
    void stop();

    /// The desktop's `color-scheme`: 0 no preference, 1 prefer dark, 2 prefer light.
    void setColorScheme(uint value);
    /// Announces a setting of another key, which must change nothing.
    void announceOther(const QString &nameSpace, const QString &key, const QVariant &value);

    /// How many Read or ReadOne calls asked for the colour scheme.
    int reads = 0;

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

private:
    QDBusConnection m_connection;
    QString m_connectionName;
    uint m_colorScheme;
    int m_version;
    bool m_registered = false;
};
