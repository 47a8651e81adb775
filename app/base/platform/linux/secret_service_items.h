#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace voxaly {

/// How many Secret Service items, locked ones included, hold @p key of @p service as QtKeychain
/// files them; nothing when no Secret Service answers. A locked item cannot be read or removed,
/// and QtKeychain reports it as missing: this tells the two apart without unlocking anything.
QCoro::Task<std::optional<int>> storedSecretItems(QString service, QString key);

/// What the Secret Service itself says about the text QtKeychain keeps under @p key of
/// @p service, read over the session bus the program already uses.
struct SecretTextLookup
{
    enum class Outcome {
        Found,
        NothingStored,
        /// Only QtKeychain can tell: no Secret Service answers, the item is locked or not text,
        /// or QtKeychain files its items elsewhere on this desktop (KWallet under KDE).
        AskQtKeychain,
    };
    Outcome outcome = Outcome::AskQtKeychain;
    QString text; ///< when found
};

/// Reads what a QtKeychain read would give, when the answer is certain without it. QtKeychain
/// would load libsecret and its GLib object and bus libraries and open a bus connection of its
/// own first; the window's first frame waits for this read.
QCoro::Task<SecretTextLookup> lookUpSecretText(QString service, QString key);

} // namespace voxaly
