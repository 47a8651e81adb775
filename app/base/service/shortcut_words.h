#pragma once

#include <QPointer>
#include <QString>

#include <functional>

#include "platform_wording.h"

namespace voxaly {

/// The keys of a shortcut binding ("record", "stop", …) as a sentence names them ("Ctrl + Super +
/// Alt + S"). The default bindings answer until the shortcuts side installs the user's own, so
/// that those who name the keys (the recorder's notifications) need not know who keeps them.
class ShortcutWords
{
public:
    using Source = std::function<QString(const QString &id, PlatformWording::Form form)>;

    /// The keys of binding @p id: the installed source's, else the default binding's.
    static QString of(const QString &id, PlatformWording::Form form);
    /// The keys of the default binding @p id; empty when there is none.
    static QString defaultOf(const QString &id, PlatformWording::Form form);

    /// Makes @p source answer while @p owner lives, until another is installed or it is removed.
    static void install(QObject *owner, Source source);
    /// Removes the source that @p owner installed, if it is still the one in force.
    static void remove(const QObject *owner);
};

} // namespace voxaly
