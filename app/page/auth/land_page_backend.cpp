#include "page/auth/land_page_backend.h"

#include <QPointer>

#include <memory>

#include "core/logging.h"
#include "core/navigator.h"
#include "core/task.h"
#include "model/login_user_model.h"
#include "model/user_detail_model.h"
#include "platform/web_auth.h"
#include "service/app_translation.h"
#include "service/auth_service.h"
#include "service/network_repository.h"
#include "utils/common_dialog.h"
#include "utils/common_method.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

// A session the user did not take on is of no use to anyone: the service ends it.
QCoro::Task<> forgetSession(QString token)
{
    auto describing = CommonMethod::getDeviceData();
    const QVariantMap device = co_await describing;
    Json body = Json::object();
    body["deviceData"] = CommonMethod::deviceDataJson(device);
    auto ending = NetworkRepository::instance().authLogoutAs(std::move(token), std::move(body));
    co_await ending;
}

// Reads the account of @p token and asks the user whether to sign in with it.
QCoro::Task<bool> confirmAccount(QString token)
{
    auto reading = NetworkRepository::instance().getMyDetailsAs(token);
    const ServiceResult<Json> profile = co_await reading;
    std::optional<UserDetailModel> user;
    try {
        if (profile && profile->is_object())
            user = UserDetailModel::fromJson(*profile);
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"The account to confirm could not be read: "_s + errorText(e);
    }
    if (!user || !user->email || user->email->isEmpty()) {
        // A failed request has told the user already; an unreadable profile has not.
        if (profile)
            CommonMethod::showNotice(u"Error"_s, u"The account you signed in with could not be read."_s);
        detach(forgetSession(std::move(token)));
        co_return false;
    }

    const AppTranslation &tr = AppTranslation::instance();
    auto confirmed = std::make_shared<bool>(false);
    std::function<void()> onConfirm = [confirmed] { *confirmed = true; };
    DialogOptions options;
    options.showCancelButton = true;
    options.icon = u"assets/images/ui/user.svg"_s;
    QString button = tr.tr(u"sign_in"_s);
    // One pass over the text, so that a name holding "%2" stays as it is.
    std::optional<QString> question =
        tr.tr(u"sign_in_as"_s).arg(user->name.value_or(QString()), *user->email);
    QString title = tr.tr(u"confirm_sign_in"_s);
    auto asking = CommonDialog::show(std::move(button), std::move(question), std::move(onConfirm),
                                     std::move(title), std::move(options));
    co_await asking;
    if (!*confirmed) {
        qCInfo(lcAuth) << "The user did not take on the account the web application sent";
        detach(forgetSession(std::move(token)));
    }
    co_return *confirmed;
}

} // namespace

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
    auto signingIn = AuthService::signInWithWebApp();
    const std::optional<AuthService::WebSignIn> signIn = co_await signingIn;
    bool accepted = signIn.has_value();
    if (signIn && !signIn->stateEchoed) {
        auto confirming = confirmAccount(signIn->token);
        accepted = co_await confirming;
    }
    if (self)
        self->setSigningIn(false);
    if (!accepted)
        co_return;
    LoginUserModel model;
    model.token = signIn->token;
    auto saving = AuthService::saveUserToken(std::move(model));
    co_await saving;
}

} // namespace voxaly
