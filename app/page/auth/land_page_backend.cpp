#include "page/auth/land_page_backend.h"

#include <QPointer>

#include "core/navigator.h"
#include "core/task.h"
#include "model/login_user_model.h"
#include "platform/web_auth.h"
#include "service/auth_service.h"

namespace voxaly {

LandPageBackend::LandPageBackend(QObject *parent) : QObject(parent)
{
    auto &session = WebAuthSession::instance();
    connect(&session, &WebAuthSession::waitingChanged, this, &LandPageBackend::updateWaitingForBrowser);
    updateWaitingForBrowser();
}

LandPageBackend::~LandPageBackend()
{
    if (m_routeId)
        Navigator::instance().clearWillPopHandler(m_routeId);
}

void LandPageBackend::setRouteId(int id)
{
    if (m_routeId == id)
        return;
    if (m_routeId)
        Navigator::instance().clearWillPopHandler(m_routeId);
    m_routeId = id;
    if (m_routeId)
        Navigator::instance().setWillPopHandler(m_routeId, [] { return false; });
    Q_EMIT routeIdChanged();
}

void LandPageBackend::setSigningIn(bool value)
{
    if (m_signingIn == value)
        return;
    m_signingIn = value;
    Q_EMIT signingInChanged();
}

void LandPageBackend::updateWaitingForBrowser()
{
    const bool waiting = WebAuthSession::instance().isWaiting();
    if (m_waitingForBrowser == waiting)
        return;
    m_waitingForBrowser = waiting;
    Q_EMIT waitingForBrowserChanged();
}

void LandPageBackend::cancelSignIn()
{
    WebAuthSession::instance().cancel();
}

void LandPageBackend::signIn()
{
    // A second press while the first sign-in runs would replace the browser page it waits on.
    if (m_signingIn)
        return;
    detach(signInWithWebApp());
}

QCoro::Task<> LandPageBackend::signInWithWebApp()
{
    QPointer<LandPageBackend> self(this);
    setSigningIn(true);
    const std::optional<QString> token = co_await AuthService::signInWithWebApp();
    if (self)
        self->setSigningIn(false);
    if (!token)
        co_return;
    LoginUserModel model;
    model.token = *token;
    co_await AuthService::saveUserToken(std::move(model));
}

} // namespace voxaly
