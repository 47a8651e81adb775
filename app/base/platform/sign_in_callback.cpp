#include "sign_in_callback.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace voxaly::SignInCallback {

QString stateOf(const QUrl &address)
{
    return QUrlQuery(address).queryItemValue(u"state"_s, QUrl::FullyDecoded);
}

std::optional<QString> tokenOf(const QUrl &address)
{
    const QUrlQuery query(address);
    if (!query.hasQueryItem(u"token"_s))
        return std::nullopt;
    const QString token = query.queryItemValue(u"token"_s, QUrl::FullyDecoded);
    // The token is sent as it is in the Authorization header of every request: a line break
    // would end the header there and start one of the sender's choosing. The service's tokens
    // are visible ASCII.
    for (const QChar c : token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return std::nullopt;
    }
    return token;
}

bool carriesState(const QUrl &address)
{
    return QUrlQuery(address).hasQueryItem(QStringLiteral("state"));
}

Verdict check(const QUrl &address, const QString &scheme, const QString &state)
{
    // The sign-in refuses it after the wait, which would end with it.
    if (!address.isValid())
        return Verdict::NotAnAddress;
    if (address.scheme().compare(scheme, Qt::CaseInsensitive) != 0)
        return Verdict::OtherScheme;
    // Any local program can hand us a callback address; only the page we opened knows the state.
    if (!state.isEmpty() && carriesState(address) && stateOf(address) != state)
        return Verdict::WrongState;
    return Verdict::Accepted;
}

} // namespace voxaly::SignInCallback
