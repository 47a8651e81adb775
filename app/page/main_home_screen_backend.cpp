#include "page/main_home_screen_backend.h"

#include <QPointer>

#include "app_main.h"
#include "controller/note_controller.h"
#include "controller/settings_controller.h"
#include "core/home_section.h"
#include "core/navigator.h"
#include "core/notice_queue.h"
#include "core/task.h"
#include "utils/common_dialog.h"

using namespace Qt::StringLiterals;

namespace voxaly {

MainHomeScreenBackend::MainHomeScreenBackend(QObject *parent) : QObject(parent) {}

MainHomeScreenBackend::~MainHomeScreenBackend()
{
    if (m_routeId)
        Navigator::instance().clearWillPopHandler(m_routeId);
}

void MainHomeScreenBackend::setRouteId(int id)
{
    if (m_routeId == id)
        return;
    if (m_routeId)
        Navigator::instance().clearWillPopHandler(m_routeId);
    m_routeId = id;
    if (m_routeId) {
        QPointer<MainHomeScreenBackend> self(this);
        Navigator::instance().setWillPopHandler(m_routeId, [self] { return self ? self->onWillPop() : true; });
    }
    Q_EMIT routeIdChanged();
}

void MainHomeScreenBackend::firstFrameDrawn()
{
    if (m_refreshStarted)
        return;
    m_refreshStarted = true;
    detach(refreshPage());
}

QCoro::Task<> MainHomeScreenBackend::refreshPage()
{
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    // The profile, notes, shortcuts, notifications and microphone steps join here as their
    // controllers arrive; each reports its own failures and a failed step ends the loading.
    co_await SettingsController::global()->refreshPage();
    co_await NoteController::global()->loadUserIdAndNotes();
    m_refreshing = false;
    Q_EMIT refreshingChanged();
    Q_EMIT refreshFinished();
    co_return;
}

bool MainHomeScreenBackend::onWillPop()
{
    const auto &navigator = Navigator::instance();
    const Navigator::Route *top = navigator.top();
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
    co_await CommonDialog::show(u"Exit"_s, u"Are you sure you want to exit the app?"_s, [] { exitApplication(); },
                                u"Exit App"_s, std::move(options));
}

} // namespace voxaly
