#include "service/network_http.h"

#include "service/preferences_util.h"

using namespace Qt::StringLiterals;

namespace voxaly {

NetworkHttp &NetworkHttp::instance()
{
    static NetworkHttp *http = new NetworkHttp;
    return *http;
}

QCoro::Task<> NetworkHttp::setDynamicHeader()
{
    const auto token = co_await PreferencesUtil::getUserToken();
    m_baseHeaders.clear();
    m_baseHeaders.insert(u"Content-Type"_s, u"application/json"_s);
    m_baseHeaders.insert(u"accept"_s, u"application/json"_s);
    m_baseHeaders.insert(u"platform"_s, u"desktop"_s);
    if (token && !token->isEmpty())
        m_baseHeaders.insert(u"Authorization"_s, u"Bearer "_s + *token);
}

} // namespace voxaly
