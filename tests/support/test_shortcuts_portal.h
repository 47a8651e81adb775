#pragma once

// The desktop's side of global shortcuts for tests: a backend of the real xdg-desktop-portal
// (org.freedesktop.impl.portal.GlobalShortcuts) on its own connection to the session bus, and
// the portal itself started to use it. The backend takes every binding as asked and says the
// keys back in a desktop's words ("Ctrl+Alt+Super+R"); the test presses a shortcut by having
// the backend announce its activation, as a desktop does when the user presses its keys.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "portal_global_shortcuts.h"

class TestShortcutsPortal : public QDBusVirtualObject
{
public:
    explicit TestShortcutsPortal(const QString &connectionName = QStringLiteral("test-shortcuts-portal"));
    ~TestShortcutsPortal() override;

    /// Takes the backend's name; false when the bus is missing or another owner holds it.
    bool start();
    /// Starts xdg-desktop-portal with this backend as the shortcuts backend of the desktop
    /// "voxalytest", replacing any portal that runs (its own earlier one is ended first, as a
    /// restart); its description goes to @p folder. True once the portal answers on the bus.
    bool startPortal(const QString &folder);
    void stop();

    /// What a session asked to bind, in order.
    struct Bind
    {
        QString session;
        voxaly::PortalShortcutList shortcuts;
    };
    QList<Bind> binds;
    QStringList sessions;
    QStringList closedSessions;
    /// Answers bindings without the keys chosen, as some desktops do; they are then listed.
    bool quietBinds = false;
    /// Answers bindings as a user who closed the desktop's dialog does.
    bool declineBinds = false;
    int listings = 0;

    /// Announces that the user pressed and let go of @p id's keys, to the newest session or
    /// to @p session.
    void press(const QString &id, const QString &session = {});
    /// Announces that the user gave @p id other keys, described as @p trigger.
    void changeTrigger(const QString &id, const QString &trigger);
    /// The keys of @p preferred ("CTRL+ALT+LOGO+r") as this desktop names them.
    static QString describe(const QString &preferred);
    /// What the portal printed.
    QString portalOutput();

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

private:
    QDBusConnection m_connection;
    QString m_connectionName;
    QProcess m_portal;
    bool m_registered = false;
    QHash<QString, voxaly::PortalShortcutList> m_bound; // by session
};
