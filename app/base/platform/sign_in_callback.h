#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace voxaly {

/// The address the browser hands back at the end of a web sign-in
/// (voxaly-desktop://auth?token=…&state=…), as the waiting sign-in reads it.
namespace SignInCallback {

/// The `state` query parameter, decoded; empty when there is none.
QString stateOf(const QUrl &address);

/// Whether the address carries a `state` at all (a service may not echo it).
bool carriesState(const QUrl &address);

/// The `token` query parameter, decoded; nothing when there is none, or when it holds anything
/// but visible ASCII (it must fit in a request header).
std::optional<QString> tokenOf(const QUrl &address);

enum class Verdict {
    Accepted,
    NotAnAddress, ///< text that does not parse as an address
    OtherScheme,  ///< not a callback address at all
    WrongState,   ///< not from the page this sign-in opened
};
/// Whether @p address answers a sign-in waiting for @p scheme with @p state; an empty @p state
/// takes any. An address without a state is accepted: the user then confirms the account it
/// signs in (a service that does not echo the state); a wrong or empty one never is.
Verdict check(const QUrl &address, const QString &scheme, const QString &state);

} // namespace SignInCallback
} // namespace voxaly
