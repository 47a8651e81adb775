#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "tray_facility.h"

namespace voxaly {

class RecorderController;

/// The application's icon and menu in the system tray: recording state, start/stop, summary
/// slots, every format over the selected text, and Quit.
class TrayService : public QObject, public TrayListener
{
    Q_OBJECT
public:
    static inline const QString kRecordingIcon = QStringLiteral("assets/images/recording_icon.png");
    static inline const QString kNotRecordingIcon = QStringLiteral("assets/images/not_recording_icon.png");
    /// Between a shortcut's keys and the text of its item: six U+2009 THIN SPACE.
    static inline const QString kLabelGap = QString(6, QChar(0x2009));

    static TrayService &instance();

    /// Sets up or refreshes the icon, the menu and the subscriptions; may run many times.
    QCoro::Task<> init();

    void onTrayIconMouseDown() override;
    void onTrayMenuItemClick(TrayMenuItem item) override;
    /// The click as a task that completes once it has been handled (or ignored).
    QCoro::Task<> handleMenuItemClick(TrayMenuItem item);

    /// The menu as last given to the tray.
    const std::vector<TrayMenuItem> &menuItems() const { return m_menuItems; }
    /// The icon asset last chosen for the tray.
    QString iconAsset() const { return m_iconAsset; }

    /// Rebuilds icon and menu for these flags. While a rebuild runs, the newest request waits
    /// and runs after it; the others are dropped.
    QCoro::Task<> _updateMenu(bool isPaused, bool isRecording);
    /// Rebuilds when the recorder's flags differ from those of the last rebuild it made.
    QCoro::Task<> _refreshTrayState();

Q_SIGNALS:
    /// A menu click has been handled or ignored.
    void menuItemClickHandled(const QString &key);
    /// A rebuild gave the tray a new menu.
    void menuUpdated();
    /// A menu item wants the window shown with @p screen alone on the stack.
    void screenWanted(const QString &screen);

private:
    QCoro::Task<bool> _isLoggedIn();
    QCoro::Task<> _handleCustomItem(TrayMenuItem item);
    /// Asks for the window with @p screen alone on the stack (screenWanted()).
    void _showAppAndNavigate(const QString &screen);
    /// Where the tray reads @p assetPath from: the packaged resource, or an image file named by
    /// an absolute path; none when neither is there.
    std::optional<QString> _prepareIcon(const QString &assetPath);
    QCoro::Task<> _updateTrayIcon(bool isPaused, bool isRecording);
    TrayService();
    static RecorderController *recorder();
    void subscribe();
    std::vector<TrayMenuItem> buildItems(bool loggedIn, bool isPaused, bool isRecording) const;

    bool m_isHandlingClick = false;
    bool m_isShowingMenu = false;
    bool m_isUpdatingMenu = false;
    bool m_lastIsRecording = false;
    bool m_lastIsPaused = false;
    std::optional<std::pair<bool, bool>> m_pendingUpdate; // isPaused, isRecording
    // The recorder whose flags are observed; another one (after the registry was emptied)
    // is observed afresh, the same one never twice.
    QPointer<RecorderController> m_observed;
    std::vector<TrayMenuItem> m_menuItems;
    QString m_iconAsset;
};

} // namespace voxaly
