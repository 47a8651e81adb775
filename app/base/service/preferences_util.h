#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

#include "secure_store.h"

namespace voxaly {

/// Announces changes of the stored user id, whoever made them.
class UserIdNotifier : public QObject
{
    Q_OBJECT
public:
    static UserIdNotifier &instance();

Q_SIGNALS:
    /// The stored user id or its sign-in session changed.
    void userIdChanged();
};

/// The stored session values: the token in the secure store, the user id in the preferences.
class PreferencesUtil
{
public:
    static inline const QString kUserToken = QStringLiteral("userToken");
    static inline const QString kUserId = QStringLiteral("userId");
    /// A random marker of the sign-in session the stored user id belongs to. A new one is made
    /// whenever the id becomes unknown or changes to another user's; it is kept when an unknown
    /// id becomes known, so that notes taken meanwhile can go to that user and no other.
    static inline const QString kUserSession = QStringLiteral("userSession");

    /// The stored session token. A token an earlier installation left in the preference store
    /// is moved into the secure store on the way.
    static QCoro::Task<std::optional<QString>> getUserToken();
    static QCoro::Task<bool> storeUserToken(QString token);
    /// Stores @p id under `userId` ("0" or empty: not known yet) and announces a change.
    static QCoro::Task<> saveUserId(QString id);
    /// The stored user id; nothing when none is stored or it is empty.
    static QCoro::Task<std::optional<QString>> getUserId();
    /// Removes the stored user id and its session (at sign-out) and announces the change.
    static QCoro::Task<> removeUserId();
    /// The sign-in session of the stored user id; nothing after sign-out.
    static std::optional<QString> userSession();
    /// Whether @p id names a user: "0", empty and absent mean not known yet.
    static bool isKnownUserId(const std::optional<QString> &id);
    /// Removes the stored token, the one in the secure store and any left in the clear.
    static QCoro::Task<SecureStore::Removal> remove();
};

} // namespace voxaly
