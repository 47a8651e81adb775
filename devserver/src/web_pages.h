#pragma once

#include "user_store.h"

#include <string>

namespace devserver {

// The small HTML pages of the web application (/app/) and the website (/site).

std::string indexPage();
/// `state` is the app's sign-in nonce, carried through the form back to the app; may be empty.
std::string signInPage(const std::string &platform, const std::string &state, const std::string &error,
                       const std::string &name, const std::string &email);
std::string settingsPage(const UserRecord &user, const std::string &avatarUrl);
std::string sessionMissingPage();
std::string siteHomePage();
std::string contactPage();
std::string notFoundPage();

/// A round avatar with the user's initials, colour chosen from the user's id.
std::string avatarSvg(const std::string &name, const std::string &id);

} // namespace devserver
