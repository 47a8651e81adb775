#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace voxaly {

/// The platform's credential store (Keychain on macOS, Secret Service on Linux).
class SecureStore
{
public:
    struct ReadResult
    {
        std::optional<QString> value; ///< absent when nothing is stored
        bool ok = true;               ///< false when the store itself failed (locked, missing)
    };

    static QCoro::Task<ReadResult> read(QString key);
    static QCoro::Task<bool> write(QString key, QString value);
    /// Returns whether something was stored under @p key.
    static QCoro::Task<bool> remove(QString key);
};

} // namespace voxaly
