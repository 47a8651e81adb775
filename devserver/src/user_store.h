#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

struct UserRecord
{
    std::string id;
    std::string name; // as typed on the sign-in page
    std::string email;
    std::string pic;             // stored file name of the avatar; empty for a user without a picture
    std::string defaultPromptId; // empty: no default format
    std::string createdAt;
    std::string updatedAt;
};

/// What the sign-in page lets a tester choose besides name and e-mail.
struct SignInOptions
{
    std::optional<std::string> defaultPromptId; // absent: keep the user's (or the catalogue's default)
    std::optional<bool> withPicture;            // absent: keep the user's (new users get one)
};

/// Local users and their session tokens, kept in one JSON file of the data folder.
class UserStore
{
public:
    explicit UserStore(std::filesystem::path file, std::string defaultPromptId);

    /// Finds the user by e-mail (or creates one) and opens a new session for it.
    /// Returns the user and the session's token.
    std::pair<UserRecord, std::string> signIn(const std::string &name, const std::string &email,
                                              const SignInOptions &options);

    std::optional<UserRecord> userForToken(const std::string &token) const;

    /// Ends the session; false when there was none with this token.
    bool revoke(const std::string &token);

private:
    struct Session
    {
        std::string token;
        std::string userId;
        std::string createdAt;
    };

    void load();
    void save() const;

    std::filesystem::path file_;
    std::string defaultPromptId_;
    mutable std::mutex mutex_;
    std::vector<UserRecord> users_;
    std::vector<Session> sessions_;
};

} // namespace devserver
