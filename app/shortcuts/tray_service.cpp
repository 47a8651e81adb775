/*
 * Builds the tray icon and menu from the recorder, the sign-in state, the shortcuts and the
 * formats, and carries out clicks on the menu. init() sets this up and runs again when the
 * catalogue is refreshed; changes of the recorder's flags go through _refreshTrayState() to
 * _updateMenu(), which lets one rebuild run at a time. A click passes through
 * handleMenuItemClick(), which checks the sign-in and leaves keys other than start, stop and quit
 * to _handleCustomItem(). Boolean flags guard the coroutines, since other events can run during a
 * co_await.
 */
#include "tray_service.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <exception>

#include "application_exit.h"
#include "controller_registry.h"
#include "follow_controllers.h"
#include "logging.h"
#include "notification_service.h"
#include "preferences_util.h"
#include "recorder_controller.h"
#include "selected_text.h"
#include "settings_controller.h"
#include "shortcut_controller.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// Item keys are the only link between buildItems() and the click handlers. These three share one
// namespace with the binding ids and format ids used as keys for the other items.
const QString kStartKey = u"start_recording"_s;
const QString kStopKey = u"stop_recording"_s;
const QString kQuitKey = u"quit_app"_s;

QString what(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

TrayMenuItem normalItem(QString key, QString label, bool enabled)
{
    return {std::move(key), std::move(label), TrayMenuItem::Kind::Normal, enabled, false, {}};
}
} // namespace

TrayService::TrayService()
{
    // The menu lists the catalogue: it is built again each time the catalogue is asked for.
    followControllers<SettingsController>(this, [this](SettingsController *settings) {
        connect(settings, &SettingsController::catalogueRefreshed, this, [this] { detach(init()); });
    });
}

TrayService &TrayService::instance()
{
    // Never deleted, which lets the coroutines use the service after a co_await without checking
    // that it still exists.
    static TrayService *service = new TrayService;
    return *service;
}

RecorderController *TrayService::recorder()
{
    return RecorderController::global();
}

QCoro::Task<> TrayService::init()
{
    try {
        RecorderController *rec = recorder();
        SettingsController::global();
        ShortcutController::global();
        // A missing icon does not stop the setup: the step is skipped and the menu is still built.
        if (const std::optional<QString> path = _prepareIcon(kNotRecordingIcon)) {
            auto set = TrayFacility::instance().setIcon(*path);
            co_await set;
            m_iconAsset = kNotRecordingIcon;
        }
        auto update = _updateMenu(rec->isPaused(), rec->isRecording());
        co_await update;
        // Comes last, so on a first run the tray's clicks and the recorder's changes reach the
        // service only after the steps above.
        subscribe();
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << u"❌ TrayService init error: "_s + what(e);
        detach(NotificationService::showNotification(
            u"Tray Setup Error"_s, u"Failed to set up system tray. Please restart the app."_s));
    }
}

void TrayService::subscribe()
{
    RecorderController *rec = recorder();
    if (m_observed != rec) {
        // Null on the first run, and also when the old recorder has been destroyed; Qt has then
        // already dropped its connections.
        if (m_observed)
            disconnect(m_observed, nullptr, this, nullptr);
        m_observed = rec;
        connect(rec, &RecorderController::isRecordingChanged, this, [this] { detach(_refreshTrayState()); });
        connect(rec, &RecorderController::isPausedChanged, this, [this] { detach(_refreshTrayState()); });
    }
    TrayFacility::instance().setListener(this);
}

std::optional<QString> TrayService::_prepareIcon(const QString &assetPath)
{
    // Read in place: a copy in the shared temporary folder would be a file any user can
    // predict and replace, and one more thing left behind at exit.
    const QString packaged = u":/"_s + assetPath;
    // For example, assets/images/recording_icon.png is looked up as
    // :/assets/images/recording_icon.png among the Qt resources. When it is absent there, a
    // relative name also fails the test below, and the callers leave the tray's icon as it is.
    if (QFile::exists(packaged))
        return packaged;
    // Never a path relative to wherever the program was started from.
    if (QFileInfo(assetPath).isAbsolute() && QFileInfo(assetPath).isFile())
        return assetPath;
    qCWarning(lcCore).noquote() << u"TrayService _prepareIcon failed: no icon "_s + assetPath;
    return std::nullopt;
}

QCoro::Task<> TrayService::_updateTrayIcon(bool isPaused, bool isRecording)
{
    try {
        // A paused recording shows the same icon as no recording.
        const QString asset = isRecording && !isPaused ? kRecordingIcon : kNotRecordingIcon;
        if (const std::optional<QString> path = _prepareIcon(asset)) {
            auto set = TrayFacility::instance().setIcon(*path);
            co_await set;
            // Set only after the tray has taken the icon. A failure keeps the old name and is
            // caught here, so that _updateMenu() still goes on to the menu.
            m_iconAsset = asset;
        }
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << u"TrayService _updateTrayIcon failed: "_s + what(e);
    }
}

QCoro::Task<> TrayService::_refreshTrayState()
{
    RecorderController *rec = recorder();
    const bool isRecording = rec->isRecording();
    const bool isPaused = rec->isPaused();
    if (isRecording == m_lastIsRecording && isPaused == m_lastIsPaused)
        co_return;
    // Stored before the wait: a signal arriving during the rebuild is compared with these newer
    // flags, and one that brings nothing new ends above.
    m_lastIsRecording = isRecording;
    m_lastIsPaused = isPaused;
    auto update = _updateMenu(isPaused, isRecording);
    co_await update;
}

QCoro::Task<bool> TrayService::_isLoggedIn()
{
    auto read = PreferencesUtil::getUserToken();
    const std::optional<QString> token = co_await read;
    // An empty stored token counts as signed out, just like a missing one.
    co_return bool(token && !token->isEmpty());
}

QCoro::Task<> TrayService::_updateMenu(bool isPaused, bool isRecording)
{
    if (m_isUpdatingMenu) {
        // Dropping it would leave the menu and icon showing a state the recorder has already
        // left (a pause right after a start, for one): the newest request runs next instead.
        m_pendingUpdate = std::pair{isPaused, isRecording};
        co_return;
    }
    m_isUpdatingMenu = true;
    // The service lives as long as the process: the guard may hold it.
    auto done = qScopeGuard([this] {
        // Runs on an exception too, for instance from reading the token, which the try in the loop
        // does not cover. If the flag stayed set, later requests would only be parked and no
        // rebuild would start again.
        m_isUpdatingMenu = false;
        m_pendingUpdate.reset();
    });
    std::optional<std::pair<bool, bool>> next = std::pair{isPaused, isRecording};
    while (next) {
        const auto [paused, recording] = *next;
        // Cleared before the waits, so whatever is found at the end arrived during this pass. For
        // example, while a start is being shown, a pause stores (true, true) and a resume
        // overwrites it with (false, true): one more pass runs, for the resumed state.
        m_pendingUpdate.reset();
        auto icon = _updateTrayIcon(paused, recording);
        co_await icon;
        auto signedIn = _isLoggedIn();
        const bool loggedIn = co_await signedIn;
        // Built after both waits and without suspending, so the shortcut and format lists are read
        // as they are now and not as they were when the rebuild was requested.
        std::vector<TrayMenuItem> items = buildItems(loggedIn, paused, recording);
        try {
            auto set = TrayFacility::instance().setContextMenu(items);
            co_await set;
            // Moved only once the tray has finished with the list; after a failure menuItems()
            // still returns the previous menu.
            m_menuItems = std::move(items);
            Q_EMIT menuUpdated();
        } catch (const std::exception &e) {
            qCWarning(lcCore).noquote() << u"TrayService setContextMenu failed: "_s + what(e);
        }
        next = m_pendingUpdate;
    }
}

// Signed out, only the shortcut items are disabled. Start, stop and the formats stay clickable,
// and handleMenuItemClick() answers them with the login screen.
std::vector<TrayMenuItem> TrayService::buildItems(bool loggedIn, bool isPaused, bool isRecording) const
{
    const ShortcutController *shortcuts = ShortcutController::global();
    const SettingsController *settings = SettingsController::global();
    auto keysOf = [shortcuts](const QString &id) {
        const ShortcutController::Binding binding = shortcuts->binding(id);
        return binding ? binding->humanLabel() : QString();
    };
    auto joined = [](const QString &keys, const QString &text) {
        // With a binding labelled Ctrl+R the text becomes Ctrl+R, the gap, then Start Recording;
        // without a label the text stands alone, with no gap before it.
        return keys.isEmpty() ? text : keys + kLabelGap + text;
    };

    std::vector<TrayMenuItem> items;
    // The missing sign-in wins over the recorder's state, and a pause counts only while a
    // recording exists.
    QString status = u"Ready to Record"_s;
    if (!loggedIn)
        status = u"Login Required"_s;
    else if (isRecording && isPaused)
        status = u"Paused"_s;
    else if (isRecording)
        status = u"Recording..."_s;
    items.push_back(normalItem(u"status"_s, status, false));
    items.push_back(TrayMenuItem::separator());
    if (isRecording)
        items.push_back(normalItem(kStopKey, joined(keysOf(u"stop"_s), u"Stop Recording"_s), true));
    else
        items.push_back(normalItem(kStartKey, joined(keysOf(u"record"_s), u"Start Recording"_s), true));
    items.push_back(TrayMenuItem::separator());

    bool anySlot = false;
    for (const ShortcutController::Binding &binding : shortcuts->shortcuts()) {
        // Record and stop already have their item above, and a binding without an action has no
        // text to show.
        if (binding->id == u"record"_s || binding->id == u"stop"_s || binding->action.isEmpty())
            continue;
        items.push_back(normalItem(binding->id, joined(binding->humanLabel(), binding->action), loggedIn));
        anySlot = true;
    }
    if (anySlot)
        items.push_back(TrayMenuItem::separator());

    // The submenu itself has no key; its entries carry the format ids, which _handleCustomItem()
    // looks up again. It is added even when there are no formats.
    TrayMenuItem formats{std::nullopt, u"All Formats"_s, TrayMenuItem::Kind::Submenu, true, false, {}};
    const std::optional<SecureModel> &selected = settings->selectedSecure();
    for (const SecureModel &format : settings->secureList()) {
        formats.items.push_back({format.idText(),
                                 format.title.is_null() ? u"Unknown"_s : format.titleText(),
                                 TrayMenuItem::Kind::CheckBox,
                                 true,
                                 selected && selected->id == format.id,
                                 {}});
    }
    items.push_back(std::move(formats));
    items.push_back(TrayMenuItem::separator());
    items.push_back(normalItem(kQuitKey, u"Quit"_s, true));
    return items;
}

void TrayService::onTrayIconMouseDown()
{
    if (m_isShowingMenu)
        return;
    m_isShowingMenu = true;
    // The service is passed as a parameter and not captured: a parameter is copied into the
    // coroutine's frame, while captures would die with the lambda when this method returns.
    auto popUp = [](TrayService *self) -> QCoro::Task<> {
        try {
            auto shown = TrayFacility::instance().popUpContextMenu();
            co_await shown;
        } catch (const std::exception &e) {
            qCWarning(lcCore).noquote() << u"TrayService popUpContextMenu failed: "_s + what(e);
        }
        // Reached after a failure as well, since the exception is caught above; otherwise the next
        // press on the icon would be ignored.
        self->m_isShowingMenu = false;
    };
    detach(popUp(this));
}

void TrayService::onTrayMenuItemClick(TrayMenuItem item)
{
    detach(handleMenuItemClick(std::move(item)));
}

QCoro::Task<> TrayService::handleMenuItemClick(TrayMenuItem item)
{
    // A click during another one is dropped before the guard below exists, so that it cannot clear
    // the flag of the click still running.
    if (m_isHandlingClick)
        co_return;
    m_isHandlingClick = true;
    // Copied out because the item is moved away in the last branch, while the guard still needs
    // the key at the end.
    const QString key = item.key.value_or(QString());
    auto done = qScopeGuard([this, key] {
        m_isHandlingClick = false;
        Q_EMIT menuItemClickHandled(key);
    });
    auto signedIn = _isLoggedIn();
    const bool loggedIn = co_await signedIn;
    // The token is read again at the click, because the sign-in may have changed since the menu
    // was built. Quit works either way.
    if (!loggedIn && key != kQuitKey) {
        detach(NotificationService::showNotification(u"Login Required"_s, u"Please login."_s));
        _showAppAndNavigate(u"LandPage"_s);
    } else if (key == kStartKey) {
        _showAppAndNavigate(u"RecorderScreen"_s);
        auto start = recorder()->startRecording();
        co_await start;
    } else if (key == kStopKey) {
        _showAppAndNavigate(u"RecorderScreen"_s);
        auto stop = recorder()->stopRecording();
        co_await stop;
    } else if (key == kQuitKey) {
        exitApplication();
    } else {
        auto custom = _handleCustomItem(std::move(item));
        co_await custom;
    }
}

QCoro::Task<> TrayService::_handleCustomItem(TrayMenuItem item)
{
    if (!item.key)
        co_return;
    const QString key = *item.key;
    ShortcutController *shortcuts = ShortcutController::global();
    // Bindings are tried before formats, so an id known to both runs the shortcut.
    if (ShortcutController::Binding binding = shortcuts->binding(key)) {
        auto run = shortcuts->handleShortcutTriggered(std::move(binding));
        co_await run;
        co_return;
    }
    SettingsController *settings = SettingsController::global();
    std::optional<SecureModel> format;
    for (const SecureModel &candidate : settings->secureList()) {
        if (candidate.idText() == key) {
            format = candidate;
            break;
        }
    }
    // A format that has left the list since the menu was built ends here, before any selection is
    // changed.
    if (!format)
        co_return;
    // The recorder can be destroyed while the selection is captured, so it is tested again before
    // the text is sent.
    QPointer<RecorderController> rec(recorder());
    // The settings' choice is what buildItems() ticks on the next rebuild; the recorder receives
    // the same format before it gets the text.
    settings->setSelectedSecure(format);
    rec->setSelectedFormat(format);
    auto capture = SelectedText::capture();
    const SelectedText selection = co_await capture;
    if (!rec)
        co_return;
    // Sent also when nothing was selected: the chosen format then answers an empty text.
    auto send = rec->transcriptExtensionFormat(selection.text);
    co_await send;
    // A summary that did not reach the clipboard leaves the copied selection there: the user's
    // own clipboard comes back.
    selection.restoreIfUnchanged();
}

void TrayService::_showAppAndNavigate(const QString &screen)
{
    // The service does not touch the window itself: ShortcutsPresenter listens to this signal,
    // shows the window and navigates.
    Q_EMIT screenWanted(screen);
}

} // namespace voxaly
