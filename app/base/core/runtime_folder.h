#pragma once

#include <QString>

namespace voxaly {

/// Where this user's sockets and lock files go: a folder no other user can enter or write to.
class RuntimeFolder
{
public:
    /// XDG_RUNTIME_DIR when it is the user's own private folder (a real folder, owned by the
    /// user, mode 0700), otherwise fallbackPath() made private. Empty when neither can be had:
    /// nothing is then put anywhere else.
    static QString path();
    /// The application's own folder under the user's cache folder, for desktops that give no
    /// runtime folder. A folder there that is not private is replaced.
    static QString fallbackPath();
    /// Whether @p folder itself (not what a link points to) is a folder of the user's alone.
    static bool isPrivate(const QString &folder);
};

} // namespace voxaly
