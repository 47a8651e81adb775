#pragma once

#include <QString>

#include <optional>

namespace voxaly {

/// The XDG autostart entry that starts the program at login:
/// `$XDG_CONFIG_HOME/autostart/<app id>.desktop`. Whether the program starts at login is
/// whether that file exists.
class AutostartEntry
{
public:
    /// Where the entry lives for this user.
    static QString path();
    static bool exists();
    /// Writes the entry, atomically and readable by the user only, so that it starts
    /// @p program. False, with the reason logged, when @p program cannot be named in an entry
    /// or the file cannot be written.
    static bool write(const QString &program);
    /// Removes the entry; true when none is left.
    static bool remove();

    /// The whole text of an entry that starts @p program; nothing when it cannot be named.
    static std::optional<QByteArray> contents(const QString &program);
    /// @p program as the one word of an Exec key, quoted and escaped so that every launcher
    /// passes it on exactly and no shell reads anything into it; nothing for a path that an
    /// Exec key cannot hold (not absolute, an equal or percent sign, control characters).
    static std::optional<QString> execWord(const QString &program);
};

} // namespace voxaly
