#include "service/preferences_util.h"

#include "core/logging.h"
#include "platform/secure_store.h"
#include "service/preference_store.h"

namespace voxaly {

QCoro::Task<std::optional<QString>> PreferencesUtil::getUserToken()
{
    if (const auto legacy = PreferenceStore::getString(kUserToken)) {
        // Only drop the clear-text copy once the secure store holds it.
        if (co_await SecureStore::write(kUserToken, *legacy)) {
            PreferenceStore::remove(kUserToken);
            qCInfo(lcAuth) << "Moved the stored session token into the secure store";
        }
        co_return legacy;
    }
    const SecureStore::ReadResult result = co_await SecureStore::read(kUserToken);
    co_return result.value;
}

QCoro::Task<bool> PreferencesUtil::storeUserToken(QString token)
{
    co_return co_await SecureStore::write(kUserToken, std::move(token));
}

QCoro::Task<> PreferencesUtil::saveUserId(QString id)
{
    PreferenceStore::setString(kUserId, id);
    co_return;
}

QCoro::Task<std::optional<QString>> PreferencesUtil::getUserId()
{
    auto id = PreferenceStore::getString(kUserId);
    if (id && id->isEmpty())
        id.reset();
    co_return id;
}

QCoro::Task<bool> PreferencesUtil::remove()
{
    const bool legacy = PreferenceStore::remove(kUserToken);
    const bool secure = co_await SecureStore::remove(kUserToken);
    co_return legacy || secure;
}

} // namespace voxaly
