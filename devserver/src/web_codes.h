#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace devserver {

/// Short-lived, one-use codes that stand for a session in a web page's address, so that the
/// address (browser history, logs, Referer) never holds the session's token. Kept in memory only.
class WebCodes
{
public:
    using Clock = std::chrono::steady_clock;

    explicit WebCodes(Clock::duration lifetime);

    /// A new code for the session with this token.
    std::string issue(const std::string &token);

    /// The session token the code stands for, when the code is known and still fresh. A code
    /// answers once: afterwards, and once expired, it is unknown.
    std::optional<std::string> redeem(const std::string &code);

private:
    struct Entry
    {
        std::string token;
        Clock::time_point expires;
    };

    Clock::duration lifetime_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> codes_;
};

} // namespace devserver
