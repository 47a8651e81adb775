#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

#include "login_user_model.h"

namespace voxaly {

/// Sign-in through the web application, and the local end of a session.
class AuthService
{
public:
    static inline const QString kCallbackScheme = QStringLiteral("voxaly-desktop");

    /// What a completed web sign-in handed back.
    struct WebSignIn
    {
        QString token;
        /// The callback carried this sign-in's state back. When it carried none (a service
        /// that does not echo it), any program could have sent it: the user must confirm
        /// the account before the session is taken on.
        bool stateEchoed = false;
    };

    /// Opens the web sign-in and waits for its callback. Nothing when the sign-in did not
    /// complete (the log tells why), or when the callback's state is not this sign-in's.
    static QCoro::Task<std::optional<WebSignIn>> signInWithWebApp();

    /// Stores the token, resets the user id to "0", rebuilds the base headers and shows a new
    /// home screen on the notes section as the only screen.
    static QCoro::Task<> saveUserToken(LoginUserModel model);

    /// The local sign-out: clears the authentication-error flag, removes the stored token and
    /// user id, and replaces the current screen with the landing screen. @p failedRequest is the number of
    /// the request whose 401 answer caused it. When the token cannot be removed (a locked
    /// keyring) the user is told and stays signed in: false.
    static QCoro::Task<bool> logOutUser(std::optional<quint64> failedRequest = std::nullopt);

    /// A fresh sign-in state: 128 random bits as 32 hexadecimal digits.
    static QString newState();
    /// The sign-in page's address for a sign-in waiting with @p state.
    static QUrl signInUrl(const QString &state);

    /// The `token` query parameter of a callback address; nothing when it has none.
    static std::optional<QString> tokenFromCallback(const QUrl &url);
};

} // namespace voxaly
