/*
 * Reads the session token of a sign-in and writes the record with a fixed set of keys, some of
 * them always null.
 */
#include "login_user_model.h"

namespace voxaly {

using namespace record;

LoginUserModel LoginUserModel::fromJson(const Json &json)
{
    requireObject(json, "LoginUserModel");
    LoginUserModel m;
    // A missing token becomes an empty string, which toJson writes as a text, not null.
    m.token = readText(json, "token").value_or(QString());
    return m;
}

Json LoginUserModel::toJson() const
{
    Json j = Json::object();
    j["s"] = nullptr;
    j["user"] = nullptr;
    j["token"] = toStdString(token);
    j["activeSessions"] = Json::array();
    for (const Json &session : activeSessions)
        j["activeSessions"].push_back(session);
    j["m"] = nullptr;
    return j;
}

} // namespace voxaly
