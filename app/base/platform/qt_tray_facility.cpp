#include "qt_tray_facility.h"

#include <QApplication>
#include <QCursor>
#include <QImageReader>
#include <QMenu>
#include <QSystemTrayIcon>

#include "logging.h"
#include "task.h"

#if defined(Q_OS_LINUX)
#include "tray_presence.h"
#endif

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
#if defined(Q_OS_LINUX)
    // Nor can an object that hears D-Bus signals: its end waits for the bus's thread, gone by now.
    else if (m_presence)
        m_presence->setParent(nullptr);
#endif
}

void QtTrayFacility::requireApplication()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw TrayError("the tray needs a QApplication");
}

QSystemTrayIcon &QtTrayFacility::ensureIcon()
{
    if (m_icon)
        return *m_icon;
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
    if (!m_iconPath.isEmpty()) {
        m_icon->setIcon(QIcon(m_iconPath));
        m_icon->show();
    }
    return *m_icon;
}

QCoro::Task<bool> QtTrayFacility::trayOffered()
{
#if defined(Q_OS_LINUX)
    // Elsewhere (another platform plug-in) Qt's own answer holds.
    const QString platform = QGuiApplication::platformName();
    if (platform == u"xcb"_s || platform.startsWith(u"wayland"_s)) {
        auto offered = presence().offered();
        const bool there = co_await offered;
        co_return there;
    }
#endif
    co_return true;
}

QCoro::Task<QSystemTrayIcon *> QtTrayFacility::readyIcon()
{
    if (m_icon)
        co_return m_icon.data();
    auto offered = trayOffered();
    const bool there = co_await offered;
    // Another step may have made it meanwhile.
    if (m_icon)
        co_return m_icon.data();
    if (!there) {
        waitForTray();
        co_return static_cast<QSystemTrayIcon *>(nullptr);
    }
    co_return &ensureIcon();
}

void QtTrayFacility::waitForTray()
{
#if defined(Q_OS_LINUX)
    if (m_waitingForTray)
        return;
    m_waitingForTray = true;
    qCInfo(lcPlatform) << "No system tray yet; the icon appears once the desktop offers one";
    presence().listen();
#endif
}

#if defined(Q_OS_LINUX)
TrayPresence &QtTrayFacility::presence()
{
    if (!m_presence) {
        m_presence = new TrayPresence;
        m_presence->setParent(this);
        connect(m_presence, &TrayPresence::maybeArrived, this, [this] { detach(showOnceOffered()); });
    }
    return *m_presence;
}

QCoro::Task<> QtTrayFacility::showOnceOffered()
{
    // The facility lives as long as the process.
    if (!m_waitingForTray || m_icon)
        co_return;
    auto offered = presence().offered();
    const bool there = co_await offered;
    if (!there || !m_waitingForTray || m_icon)
        co_return;
    m_waitingForTray = false;
    presence().stopListening();
    qCInfo(lcPlatform) << "A system tray is there: showing the icon";
    ensureIcon();
}
#endif

QCoro::Task<> QtTrayFacility::setIcon(QString path)
{
    QImageReader reader(path);
    if (!reader.canRead())
        throw TrayError(
            QString(u"cannot read the icon "_s + path + u": "_s + reader.errorString()).toStdString());
    requireApplication();
    // Kept for an icon made later, when the tray arrives.
    m_iconPath = path;
    auto ready = readyIcon();
    QSystemTrayIcon *icon = co_await ready;
    if (!icon)
        co_return;
    // The newest icon asked for, should another have been asked for meanwhile.
    icon->setIcon(QIcon(m_iconPath));
    icon->show();
}

QCoro::Task<> QtTrayFacility::setContextMenu(std::vector<TrayMenuItem> items)
{
    requireApplication();
    // One menu, filled afresh: a StatusNotifierItem host keeps the menu exported first and learns
    // of changes only from that menu's own signals, so a new menu would never reach it. A menu
    // the user has open stays open, with what it shows brought up to date.
    if (!m_menu)
        m_menu = new QMenu;
    empty(m_menu);
    fill(m_menu, items);
    auto ready = readyIcon();
    QSystemTrayIcon *icon = co_await ready;
    if (icon && m_menu && icon->contextMenu() != m_menu)
        icon->setContextMenu(m_menu);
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
    m_iconPath.clear();
#if defined(Q_OS_LINUX)
    m_waitingForTray = false;
    // Ended while the application runs: the end of an object that hears D-Bus signals waits for
    // the bus's thread, which stops with the application.
    delete m_presence;
    m_presence = nullptr;
#endif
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
