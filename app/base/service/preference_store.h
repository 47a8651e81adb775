#pragma once

#include <QString>

#include <optional>

namespace voxaly {

/// The key-value preference store, kept in the application's SQLite database.
class PreferenceStore
{
public:
    static std::optional<QString> getString(const QString &key);
    static bool setString(const QString &key, const QString &value);
    /// Returns whether a value was there.
    static bool remove(const QString &key);
    static bool contains(const QString &key) { return getString(key).has_value(); }
};

} // namespace voxaly
