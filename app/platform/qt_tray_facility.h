#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include "platform/tray_facility.h"

namespace voxaly {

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
    QSystemTrayIcon &ensureIcon();
    void empty(QMenu *menu);
    void fill(QMenu *menu, const std::vector<TrayMenuItem> &items);
    void report(TrayMenuItem item);
    void removeNow();

    QPointer<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
};

} // namespace voxaly
