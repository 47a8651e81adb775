/*
 * Keeps one sign-in session in a slot filled on first use; install() destroys the previous
 * session, so references from instance() must not outlive it.
 */
#include "web_auth.h"

#include "web_auth_linux.h"

namespace voxaly {

namespace {
std::unique_ptr<WebAuthSession> &slot()
{
    static std::unique_ptr<WebAuthSession> session;
    return session;
}
} // namespace

WebAuthSession &WebAuthSession::instance()
{
    if (!slot())
        slot() = std::make_unique<BrowserWebAuthSession>();
    return *slot();
}

void WebAuthSession::install(std::unique_ptr<WebAuthSession> session)
{
    slot() = std::move(session);
}

} // namespace voxaly
