#pragma once

#include <QString>

#include <vector>

#include "record_json.h"

namespace voxaly {

/// The result of a sign-in as the application holds it.
struct LoginUserModel
{
    QString token;                    ///< the session token from the web sign-in
    std::vector<Json> activeSessions; ///< always empty here

    /// Only `token` is read.
    static LoginUserModel fromJson(const Json &json);
    Json toJson() const;
};

} // namespace voxaly
