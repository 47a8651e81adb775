#pragma once

// The test desktop's gnome-keyring, driven through the Secret Service on the session bus: lock
// its default collection as a user's screen lock would, and unlock it again without a prompt.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace voxaly::test {

class SecretServiceKeyring
{
public:
    /// Locks the default collection; true once it reports itself locked.
    static bool lockDefaultCollection();
    /// Unlocks it with the password the test desktop made it with (see with-testenv.sh).
    static bool unlockDefaultCollection();
    static bool isDefaultCollectionLocked();
    /// Takes the prompter's bus name, so that every prompt the keyring starts (to unlock it)
    /// fails as on a desktop where the user dismisses it. False when a prompter is already up.
    static bool refusePrompts();
    static void allowPrompts();
    /// How many items, locked or not, carry all of @p attributes.
    static int itemCount(const QMap<QString, QString> &attributes);
};

} // namespace voxaly::test
