#include "voxaly_desktop_app.h"

#include "core/navigator.h"
#include "core/task.h"
#include "service/preferences_util.h"

using namespace Qt::StringLiterals;

namespace voxaly {

VoxalyDesktopApp &VoxalyDesktopApp::instance()
{
    static VoxalyDesktopApp *app = new VoxalyDesktopApp;
    return *app;
}

VoxalyDesktopApp *VoxalyDesktopApp::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void VoxalyDesktopApp::start()
{
    if (m_started)
        return;
    m_started = true;
    Q_EMIT startedChanged();
    detach(showInitialPage());
}

QCoro::Task<QString> VoxalyDesktopApp::getInitialPage()
{
    const std::optional<QString> token = co_await PreferencesUtil::getUserToken();
    if (token && !token->isEmpty())
        co_return u"MainHomeScreen"_s;
    co_return u"OnboardingScreen"_s;
}

QCoro::Task<> VoxalyDesktopApp::showInitialPage()
{
    m_choosing = true;
    Q_EMIT choosingInitialPageChanged();
    QString screen = co_await getInitialPage();
    if (screen.isEmpty())
        screen = u"OnboardingScreen"_s;
    Navigator::instance().setFirstPage(screen);
    m_choosing = false;
    Q_EMIT choosingInitialPageChanged();
}

} // namespace voxaly
