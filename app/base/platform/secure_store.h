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

    enum class Removal {
        Removed,
        NothingStored,
        Failed, ///< the value is still there (a locked keyring) or the store failed
    };

    static QCoro::Task<ReadResult> read(QString key);
    static QCoro::Task<bool> write(QString key, QString value);
    static QCoro::Task<Removal> remove(QString key);
};

} // namespace voxaly
