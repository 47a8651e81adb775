/*
 * Keeps the user's token, id and session marker across two stores, and announces id changes
 * through one process-wide notifier. saveUserId() decides whether a sign-in continues the current
 * session or opens a new one, and userSession() hands the marker out. getUserToken() and remove()
 * also deal with a token kept in the preferences.
 */
#include "preferences_util.h"

#include <QUuid>

#include "logging.h"
#include "preference_store.h"
#include "secure_store.h"

namespace voxaly {

QCoro::Task<std::optional<QString>> PreferencesUtil::getUserToken()
{
    // If the move fails, the preference copy stays and is still returned, so the next call tries
    // again.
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

UserIdNotifier &UserIdNotifier::instance()
{
    static UserIdNotifier notifier;
    return notifier;
}

bool PreferencesUtil::isKnownUserId(const std::optional<QString> &id)
{
    return id && !id->isEmpty() && *id != QLatin1String("0");
}

std::optional<QString> PreferencesUtil::userSession()
{
    return PreferenceStore::getString(kUserSession);
}

QCoro::Task<> PreferencesUtil::saveUserId(QString id)
{
    const std::optional<QString> before = PreferenceStore::getString(kUserId);
    // Going from "0" to "42" keeps the session, "42" to "43" opens a new one, and saving "42"
    // again changes and announces nothing.
    const bool known = isKnownUserId(id);
    // Saving "0" is a sign-in whose user is not known yet: a session of its own, so that
    // nothing taken before it can be claimed by the user it turns out to be.
    const bool newSession =
        !known || !userSession() || (isKnownUserId(before) && before != std::optional<QString>(id));
    // Marker and id are both written before the signal, so a listener that reads them gets the new
    // pair.
    if (newSession)
        PreferenceStore::setString(kUserSession, QUuid::createUuid().toString(QUuid::WithoutBraces));
    const bool changed = before != std::optional<QString>(id);
    PreferenceStore::setString(kUserId, id);
    if (newSession || changed)
        Q_EMIT UserIdNotifier::instance().userIdChanged();
    co_return;
}

QCoro::Task<std::optional<QString>> PreferencesUtil::getUserId()
{
    auto id = PreferenceStore::getString(kUserId);
    if (id && id->isEmpty())
        id.reset();
    co_return id;
}

QCoro::Task<> PreferencesUtil::removeUserId()
{
    // Both removals run before the test; inside the condition, a removed session would leave the
    // id stored.
    const bool session = PreferenceStore::remove(kUserSession);
    const bool id = PreferenceStore::remove(kUserId);
    if (session || id)
        Q_EMIT UserIdNotifier::instance().userIdChanged();
    co_return;
}

QCoro::Task<SecureStore::Removal> PreferencesUtil::remove()
{
    const bool legacy = PreferenceStore::remove(kUserToken);
    auto removing = SecureStore::remove(kUserToken);
    const SecureStore::Removal secure = co_await removing;
    // A token found only in the preferences still counts as removed; any other secure-store
    // outcome is passed on unchanged.
    if (legacy && secure == SecureStore::Removal::NothingStored)
        co_return SecureStore::Removal::Removed;
    co_return secure;
}

} // namespace voxaly
