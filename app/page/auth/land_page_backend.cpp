#include "page/auth/land_page_backend.h"

#include <QPointer>

#include "core/navigator.h"
#include "core/task.h"
#include "model/login_user_model.h"
#include "service/auth_service.h"

namespace voxaly {

LandPageBackend::LandPageBackend(QObject *parent) : QObject(parent) {}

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

void LandPageBackend::signIn()
{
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
