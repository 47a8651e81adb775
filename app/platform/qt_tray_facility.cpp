#include "platform/qt_tray_facility.h"

#include <QApplication>
#include <QCursor>
#include <QImageReader>
#include <QMenu>
#include <QSystemTrayIcon>

#include "core/logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// QAction reads a single '&' as the mark of a mnemonic: a format named "Q&A" would lose it.
QString actionText(QString label)
{
    return label.replace(u'&', u"&&"_s);
}
} // namespace

QtTrayFacility::QtTrayFacility()
{
    // Widgets must go before the application does; the facility itself lives until exit.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &QtTrayFacility::removeNow);
}

QtTrayFacility::~QtTrayFacility()
{
    // Without an application the widgets cannot be deleted safely; the process is ending.
    if (QCoreApplication::instance())
        removeNow();
}

QSystemTrayIcon &QtTrayFacility::ensureIcon()
{
    if (m_icon)
        return *m_icon;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw TrayError("the tray needs a QApplication");
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(lcPlatform) << "No system tray yet; the icon appears once the desktop offers one";
    m_icon = new QSystemTrayIcon;
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A context request (right button) opens the menu set on the icon by itself.
        if (reason != QSystemTrayIcon::Trigger)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (TrayListener *l = listener())
                    l->onTrayIconMouseDown();
            },
            Qt::QueuedConnection);
    });
    if (m_menu)
        m_icon->setContextMenu(m_menu);
    return *m_icon;
}

QCoro::Task<> QtTrayFacility::setIcon(QString path)
{
    QImageReader reader(path);
    if (!reader.canRead())
        throw TrayError(
            QString(u"cannot read the icon "_s + path + u": "_s + reader.errorString()).toStdString());
    QSystemTrayIcon &icon = ensureIcon();
    icon.setIcon(QIcon(path));
    icon.show();
    co_return;
}

QCoro::Task<> QtTrayFacility::setContextMenu(std::vector<TrayMenuItem> items)
{
    QSystemTrayIcon &icon = ensureIcon();
    // One menu, filled afresh: a StatusNotifierItem host keeps the menu exported first and learns
    // of changes only from that menu's own signals, so a new menu would never reach it. A menu
    // the user has open stays open, with what it shows brought up to date.
    if (!m_menu) {
        m_menu = new QMenu;
        icon.setContextMenu(m_menu);
    }
    empty(m_menu);
    fill(m_menu, items);
    co_return;
}

void QtTrayFacility::empty(QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        menu->removeAction(action);
        // A choice may still be on its way out of the signals of what it chose.
        if (QMenu *sub = action->menu())
            sub->deleteLater();
        else
            action->deleteLater();
    }
}

void QtTrayFacility::fill(QMenu *menu, const std::vector<TrayMenuItem> &items)
{
    for (const TrayMenuItem &item : items) {
        switch (item.kind) {
        case TrayMenuItem::Kind::Separator:
            menu->addSeparator();
            break;
        case TrayMenuItem::Kind::Submenu: {
            QMenu *sub = menu->addMenu(actionText(item.label));
            sub->setEnabled(item.enabled);
            fill(sub, item.items);
            break;
        }
        case TrayMenuItem::Kind::Normal:
        case TrayMenuItem::Kind::CheckBox: {
            QAction *action = menu->addAction(actionText(item.label));
            action->setEnabled(item.enabled);
            if (item.kind == TrayMenuItem::Kind::CheckBox) {
                action->setCheckable(true);
                action->setChecked(item.ticked);
            }
            connect(action, &QAction::triggered, this, [this, action, item] {
                // The tick shows what the owner of the menu says, not what the click toggled.
                if (item.kind == TrayMenuItem::Kind::CheckBox)
                    action->setChecked(item.ticked);
                report(item);
            });
            break;
        }
        }
    }
}

void QtTrayFacility::report(TrayMenuItem item)
{
    // Delivered from the loop: the listener may replace this menu while it handles the choice.
    QMetaObject::invokeMethod(
        this,
        [this, item = std::move(item)] {
            if (TrayListener *l = listener())
                l->onTrayMenuItemClick(item);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> QtTrayFacility::popUpContextMenu()
{
    if (m_menu)
        m_menu->popup(QCursor::pos());
    co_return;
}

QCoro::Task<> QtTrayFacility::destroy()
{
    removeNow();
    co_return;
}

void QtTrayFacility::removeNow()
{
    if (m_icon) {
        m_icon->hide();
        delete m_icon;
    }
    // Forgotten at once: a menu given after this must not be filled into one on its way out.
    if (QMenu *menu = m_menu) {
        m_menu = nullptr;
        menu->hide();
        menu->deleteLater();
    }
}

} // namespace voxaly
