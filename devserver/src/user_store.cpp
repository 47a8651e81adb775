/*
 * Keeps users and sessions in memory and mirrors them to a JSON file. The constructor reads the
 * file once; after that lookups are answered from memory, while signIn() and a successful revoke()
 * change the vectors and rewrite the whole file. These public methods hold the mutex for their
 * work, and save() relies on its caller holding it.
 */
#include "user_store.h"

#include "util.h"

#include <fstream>
#include <iostream>

namespace devserver {

UserStore::UserStore(std::filesystem::path file, std::string defaultPromptId)
    : file_(std::move(file)), defaultPromptId_(std::move(defaultPromptId))
{
    load();
}

void UserStore::load()
{
    std::ifstream in(file_);
    // A file that cannot be opened, as on a first start, simply means an empty store.
    if (!in)
        return;
    try {
        const Json data = Json::parse(in);
        for (const auto &user : data.value("users", Json::array())) {
            // Only the id is required here, and token and userId below; at() throws without them,
            // while the other fields fall back to empty text.
            users_.push_back(UserRecord{user.at("_id").get<std::string>(), user.value("name", ""),
                                        user.value("email", ""), user.value("pic", ""),
                                        user.value("defaultPrompt", ""), user.value("createdAt", ""),
                                        user.value("updatedAt", "")});
        }
        for (const auto &session : data.value("sessions", Json::array())) {
            sessions_.push_back(Session{session.at("token").get<std::string>(),
                                        session.at("userId").get<std::string>(),
                                        session.value("createdAt", "")});
        }
    } catch (const std::exception &error) {
        // A damaged store must not keep the service from starting; it is set aside for a look.
        std::cerr << "warning: " << file_.string() << " is unreadable (" << error.what()
                  << "); starting with no users" << std::endl;
        // Entries read before the error are dropped too, so the store is never half filled.
        users_.clear();
        sessions_.clear();
        std::error_code ignored;
        // The error_code overload reports failure without throwing, so startup goes on even if the
        // rename fails.
        std::filesystem::rename(file_, file_.string() + ".unreadable", ignored);
    }
}

// Call with mutex_ held; it does not lock, since std::mutex cannot be locked twice by one thread.
void UserStore::save() const
{
    Json users = Json::array();
    for (const auto &user : users_) {
        users.push_back(Json{{"_id", user.id},
                             {"name", user.name},
                             {"email", user.email},
                             {"pic", user.pic},
                             {"defaultPrompt", user.defaultPromptId},
                             {"createdAt", user.createdAt},
                             {"updatedAt", user.updatedAt}});
    }
    Json sessions = Json::array();
    for (const auto &session : sessions_)
        sessions.push_back(
            Json{{"token", session.token}, {"userId", session.userId}, {"createdAt", session.createdAt}});

    // Write next to the file and rename, so a crash never leaves half a store behind.
    const auto temporary = std::filesystem::path(file_.string() + ".tmp");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << dumpJson(Json{{"users", users}, {"sessions", sessions}}) << '\n';
        // Flushing brings a write error to light before the rename, so the previous file stays in
        // place when this throws.
        if (!out.flush())
            throw std::runtime_error("cannot write the user store");
    }
    std::filesystem::rename(temporary, file_);
}

std::pair<UserRecord, std::string> UserStore::signIn(const std::string &name, const std::string &email,
                                                     const SignInOptions &options)
{
    std::lock_guard lock(mutex_);
    const std::string now = isoNowUtc();
    const std::string key = toLower(trim(email));
    UserRecord *user = nullptr;
    for (auto &candidate : users_) {
        if (toLower(trim(candidate.email)) == key)
            user = &candidate;
    }
    if (!user) {
        const std::string id = newRecordId();
        users_.push_back(UserRecord{id, name, email, "avatar-" + id + ".svg", defaultPromptId_, now, now});
        // Taken after push_back, which may move the whole vector and invalidate earlier pointers.
        user = &users_.back();
    }
    user->name = name;
    user->email = email;
    user->updatedAt = now;
    // An absent option leaves the stored value alone, while a present but empty id clears the
    // default.
    if (options.defaultPromptId)
        user->defaultPromptId = *options.defaultPromptId;
    if (options.withPicture)
        user->pic = *options.withPicture ? "avatar-" + user->id + ".svg" : std::string();

    // 32 random bytes give a token of 64 hex digits. Earlier sessions of the user stay open.
    std::string token = randomHex(32);
    sessions_.push_back(Session{token, user->id, now});
    const UserRecord result = *user;
    save();
    return {result, token};
}

std::optional<UserRecord> UserStore::userForToken(const std::string &token) const
{
    // Stops an empty token from matching a session that was loaded with an empty one.
    if (token.empty())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    for (const auto &session : sessions_) {
        if (session.token == token) {
            for (const auto &user : users_) {
                // Returns a copy, so the caller can use it after the lock is released. A session
                // whose user is not in the store yields no result.
                if (user.id == session.userId)
                    return user;
            }
        }
    }
    return std::nullopt;
}

bool UserStore::revoke(const std::string &token)
{
    std::lock_guard lock(mutex_);
    const auto before = sessions_.size();
    // Comparing sizes shows whether anything was removed; an unknown token therefore costs no file
    // write.
    std::erase_if(sessions_, [&token](const Session &session) { return session.token == token; });
    if (sessions_.size() == before)
        return false;
    save();
    return true;
}

} // namespace devserver
