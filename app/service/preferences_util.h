#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace voxaly {

/// The stored session values: the token in the secure store, the user id in the preferences.
class PreferencesUtil
{
public:
    static inline const QString kUserToken = QStringLiteral("userToken");
    static inline const QString kUserId = QStringLiteral("userId");

    /// The stored session token. A token an earlier installation left in the preference store
    /// is moved into the secure store on the way.
    static QCoro::Task<std::optional<QString>> getUserToken();
    static QCoro::Task<bool> storeUserToken(QString token);
    static QCoro::Task<> saveUserId(QString id);
    /// The stored user id; nothing when none is stored or it is empty.
    static QCoro::Task<std::optional<QString>> getUserId();
    /// Removes the stored token; returns whether one was removed.
    static QCoro::Task<bool> remove();
};

} // namespace voxaly
