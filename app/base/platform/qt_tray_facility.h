#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include "tray_facility.h"

namespace voxaly {

class TrayPresence;

/// The tray over QSystemTrayIcon and a QMenu: an XEmbed tray or a StatusNotifierItem host,
/// whichever the desktop offers. Needs a QApplication.
class QtTrayFacility : public QObject, public TrayFacility
{
    Q_OBJECT
public:
    QtTrayFacility();
    ~QtTrayFacility() override;

    QCoro::Task<> setIcon(QString path) override;
    QCoro::Task<> setContextMenu(std::vector<TrayMenuItem> items) override;
    QCoro::Task<> popUpContextMenu() override;
    QCoro::Task<> destroy() override;

    /// The icon in the tray, or null before the first icon and after destroy.
    QSystemTrayIcon *trayIcon() const { return m_icon; }
    /// The menu of the icon, or null.
    QMenu *menu() const { return m_menu; }

private:
    static void requireApplication();
    /// Makes the icon, with the menu and the picture given so far.
    QSystemTrayIcon &ensureIcon();
    /// Whether the desktop offers a tray to put the icon in now.
    QCoro::Task<bool> trayOffered();
    /// The icon, made now when the desktop offers a tray; null while it offers none, and the
    /// icon is then made once one arrives.
    QCoro::Task<QSystemTrayIcon *> readyIcon();
    void waitForTray();
    TrayPresence &presence();
    QCoro::Task<> showOnceOffered();
    void empty(QMenu *menu);
    void fill(QMenu *menu, const std::vector<TrayMenuItem> &items);
    void report(TrayMenuItem item);
    void removeNow();

    QPointer<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
    QString m_iconPath;
    // Linux: until the icon is made, what tells of a tray arriving (a child of this).
    TrayPresence *m_presence = nullptr;
    bool m_waitingForTray = false;
};

} // namespace voxaly
