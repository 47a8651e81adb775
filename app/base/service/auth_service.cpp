#include "auth_service.h"

#include <QRandomGenerator>

#include <exception>

#include "app_settings.h"
#include "logging.h"
#include "network_http.h"
#include "network_repository.h"
#include "preferences_util.h"
#include "service_events.h"
#include "sign_in_callback.h"
#include "web_auth.h"

using namespace Qt::StringLiterals;

namespace voxaly {

std::optional<QString> AuthService::tokenFromCallback(const QUrl &url)
{
    return SignInCallback::tokenOf(url);
}

QString AuthService::newState()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

QUrl AuthService::signInUrl(const QString &state)
{
    return QUrl(AppSettings::instance().webAppUrl() + u"?platform=desktop&state="_s + state);
}

QCoro::Task<std::optional<AuthService::WebSignIn>> AuthService::signInWithWebApp()
{
    try {
        const QString state = newState();
        const QUrl start = signInUrl(state);
        auto authenticating = WebAuthSession::instance().authenticate(start, kCallbackScheme);
        const QUrl callback = co_await authenticating;
        if (!callback.isValid())
            throw std::runtime_error("The callback address cannot be parsed");
        // The session checks it too; a platform session that does not is still covered here.
        const bool echoed = SignInCallback::carriesState(callback);
        if (echoed && SignInCallback::stateOf(callback) != state)
            throw std::runtime_error("The callback address does not carry this sign-in's state");
        std::optional<QString> token = tokenFromCallback(callback);
        if (!token) {
            qCWarning(lcAuth).noquote() << u"❌ No token found in redirect URL"_s;
            co_return std::optional<WebSignIn>();
        }
        if (echoed)
            qCInfo(lcAuth).noquote() << u"✅ Signed in through the web application"_s;
        else
            qCInfo(lcAuth) << "The web application sent no state back: the account is to be confirmed";
        co_return std::optional<WebSignIn>(WebSignIn{std::move(*token), echoed});
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"⚠️ Web auth error: "_s + QString::fromUtf8(e.what());
    }
    co_return std::optional<WebSignIn>();
}

QCoro::Task<> AuthService::saveUserToken(LoginUserModel model)
{
    if (!co_await PreferencesUtil::storeUserToken(model.token)) {
        // Never fall back to keeping the token in the clear.
        qCWarning(lcAuth) << "The session could not be stored in the secure store";
        Q_EMIT ServiceEvents::instance().noticeForUser(
            u"Error"_s, u"The session could not be stored in the secure store."_s, false);
        co_return;
    }
    co_await PreferencesUtil::saveUserId(u"0"_s);
    co_await NetworkHttp::instance().setDynamicHeader();
    Q_EMIT ServiceEvents::instance().signedIn();
}

QCoro::Task<bool> AuthService::logOutUser(std::optional<quint64> failedRequest)
{
    // A request sent before the session notice was shown belongs to the failures that notice
    // already told about: its sign-out must not re-arm the notice for the others.
    auto &repository = NetworkRepository::instance();
    if (!failedRequest || *failedRequest >= repository.sessionNoticeRequestMark())
        repository.refreshErrorMessageState();
    auto removing = PreferencesUtil::remove();
    if (co_await removing == SecureStore::Removal::Failed) {
        // Showing the landing screen now would be a lie: the next start would be signed in.
        qCWarning(lcAuth) << "Still signed in: the session could not be removed from the secure store";
        Q_EMIT ServiceEvents::instance().noticeForUser(
            u"Sign-out failed"_s,
            u"You are still signed in: the session could not be removed from the secure store. "
            u"Unlock it and sign out again."_s,
            false);
        co_return false;
    }
    // The requests that follow (the next user's sign-in among them) must not carry this
    // session's token from the headers every request starts from.
    NetworkHttp::instance().setDynamicHeader(std::optional<QString>());
    // Whoever signs in next must not be taken for this user before their profile arrives.
    auto forgettingUser = PreferencesUtil::removeUserId();
    co_await forgettingUser;
    Q_EMIT ServiceEvents::instance().signedOut();
    co_return true;
}

} // namespace voxaly
