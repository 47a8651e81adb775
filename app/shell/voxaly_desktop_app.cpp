/*
 * Decides once per run when the root view starts and which screen it opens on. start takes the
 * token from its caller, while getInitialPage reads the stored one; both leave the choice to
 * initialPageFor.
 */
#include "voxaly_desktop_app.h"

#include "app_main.h"
#include "application_exit.h"
#include "navigator.h"
#include "preferences_util.h"

using namespace Qt::StringLiterals;

namespace voxaly {

VoxalyDesktopApp &VoxalyDesktopApp::instance()
{
    static VoxalyDesktopApp *app = new VoxalyDesktopApp;
    return *app;
}

VoxalyDesktopApp *VoxalyDesktopApp::create(QQmlEngine *, QJSEngine *)
{
    // The QML engine takes ownership of a singleton returned by create unless told otherwise, and
    // would delete the object that C++ code still reaches through instance.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void VoxalyDesktopApp::start(const std::optional<QString> &token)
{
    if (m_started)
        return;
    m_started = true;
    Q_EMIT startedChanged();
    Navigator::instance().setFirstPage(initialPageFor(token));
}

QCoro::Task<QString> VoxalyDesktopApp::getInitialPage()
{
    co_return initialPageFor(co_await PreferencesUtil::getUserToken());
}

QString VoxalyDesktopApp::initialPageFor(const std::optional<QString> &token)
{
    return token && !token->isEmpty() ? u"MainHomeScreen"_s : u"OnboardingScreen"_s;
}

void VoxalyDesktopApp::quit()
{
    exitApplication();
}

} // namespace voxaly
