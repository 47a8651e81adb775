#include "web_codes.h"

#include "util.h"

namespace devserver {

WebCodes::WebCodes(Clock::duration lifetime) : lifetime_(lifetime)
{
}

std::string WebCodes::issue(const std::string &token)
{
    std::string code = randomHex(32);
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    // Codes nobody came back for go here, so the table stays as small as the last minute's use.
    std::erase_if(codes_, [now](const auto &entry) { return entry.second.expires <= now; });
    codes_[code] = Entry{token, now + lifetime_};
    return code;
}

std::optional<std::string> WebCodes::redeem(const std::string &code)
{
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    const auto found = codes_.find(code);
    if (found == codes_.end())
        return std::nullopt;
    Entry entry = std::move(found->second);
    codes_.erase(found);
    if (entry.expires <= now)
        return std::nullopt;
    return entry.token;
}

} // namespace devserver
