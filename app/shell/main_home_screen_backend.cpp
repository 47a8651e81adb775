/*
 * Loads the home screen's data once after its first frame and decides what a back request does
 * there. Setting the route id registers onWillPop with the navigator; a change of id or the
 * destructor removes it again. firstFrameDrawn starts refreshPage as a detached coroutine, which
 * awaits its steps one after another. Both that coroutine and the registered handler can outlive
 * the object, so each holds a QPointer to it.
 */
#include "main_home_screen_backend.h"

#include <QPointer>

#include "application_exit.h"
#include "common_dialog.h"
#include "common_method.h"
#include "home_section.h"
#include "logging.h"
#include "navigator.h"
#include "note_controller.h"
#include "notice_queue.h"
#include "notification_service.h"
#include "pending_recording_controller.h"
#include "permission_service.h"
#include "settings_controller.h"
#include "shortcut_controller.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

MainHomeScreenBackend::MainHomeScreenBackend(QObject *parent) : QObject(parent)
{
    // The screen's controllers, in this order.
    SettingsController::global();
    NoteController::global();
    ShortcutController::global();
    // Recordings that did not become notes are shown and sent again once the notes are in.
    PendingRecordingController::global();
    // A note that has to wait for the database or for the user's profile is kept, not lost;
    // the user is told so.
    connect(NoteController::global(), &NoteController::storeDelayed, this,
            [](const QString &title, const QString &text) { CommonMethod::showNotice(title, text); });
}

MainHomeScreenBackend::~MainHomeScreenBackend()
{
    if (m_routeId)
        Navigator::instance().clearWillPopHandler(m_routeId);
}

void MainHomeScreenBackend::setRouteId(int id)
{
    if (m_routeId == id)
        return;
    // The former route's handler goes before the new id is stored, since the old id is lost
    // afterwards. Going from 3 to 5 clears 3 and registers 5; going from 3 to 0 only clears 3.
    if (m_routeId)
        Navigator::instance().clearWillPopHandler(m_routeId);
    m_routeId = id;
    if (m_routeId) {
        QPointer<MainHomeScreenBackend> self(this);
        Navigator::instance().setWillPopHandler(m_routeId,
                                                [self] { return self ? self->onWillPop() : true; });
    }
    Q_EMIT routeIdChanged();
}

void MainHomeScreenBackend::firstFrameDrawn()
{
    if (m_refreshStarted)
        return;
    // Set before the loading starts and not reset here, so a second call does nothing, even when
    // the first loading stopped early.
    m_refreshStarted = true;
    detach(refreshPage());
}

QCoro::Task<> MainHomeScreenBackend::refreshPage()
{
    // The screen may close during the awaits below. Between the first of them and the check of
    // self, no member is touched.
    QPointer<MainHomeScreenBackend> self(this);
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    // Each step reports its own failures; a failed step ends the loading.
    try {
        auto settings = SettingsController::global()->refreshPage();
        co_await settings;
        auto notes = NoteController::global()->loadUserIdAndNotes();
        co_await notes;
        auto shortcuts = ShortcutController::global()->initUserShortcuts();
        co_await shortcuts;
        auto notifications = NotificationService::initialize();
        co_await notifications;
        auto microphone = PermissionService::requestMicrophonePermission();
        // A refusal does not stop the loading; the result is dropped here.
        [[maybe_unused]] const bool allowed = co_await microphone;
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "Loading the home screen stopped:" << e.what();
    }
    // Reached after a caught failure too, so refreshing still falls back to false and
    // refreshFinished is still emitted.
    if (!self)
        co_return;
    m_refreshing = false;
    Q_EMIT refreshingChanged();
    Q_EMIT refreshFinished();
}

bool MainHomeScreenBackend::onWillPop()
{
    const auto &navigator = Navigator::instance();
    const Navigator::Route *top = navigator.top();
    // An open notice or dialog, or another route on top, lets the request go on. On the first page
    // with section 2 selected, one back request selects section 0 and the next asks about exiting;
    // both return false.
    const bool overlayOpen = NoticeQueue::instance().isShowing() || navigator.isDialogOpen();
    const bool firstPage = top && top->name == u"/"_s;
    if (overlayOpen || !firstPage)
        return true;
    if (HomeSection::instance().selectedIndex() != 0)
        HomeSection::instance().setSelectedIndex(0);
    else
        detach(showExitConfirmationDialog());
    return false;
}

QCoro::Task<> MainHomeScreenBackend::showExitConfirmationDialog()
{
    CommonDialog::Options options;
    options.showCancelButton = true;
    std::function<void()> onConfirm = [] { exitApplication(); };
    auto dialog = CommonDialog::show(u"Exit"_s, u"Are you sure you want to exit the app?"_s,
                                     std::move(onConfirm), u"Exit App"_s, std::move(options));
    co_await dialog;
}

} // namespace voxaly
