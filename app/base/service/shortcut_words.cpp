#include "shortcut_words.h"

#include "default_shortcuts.h"
#include "hot_key_facility.h"
#include "shortcut_model.h"

namespace voxaly {

namespace {

struct Installed
{
    QPointer<QObject> owner;
    ShortcutWords::Source source;
};

Installed &installed()
{
    static Installed one;
    return one;
}

} // namespace

QString ShortcutWords::of(const QString &id, PlatformWording::Form form)
{
    const Installed &current = installed();
    if (current.owner && current.source)
        return current.source(id, form);
    return defaultOf(id, form);
}

QString ShortcutWords::defaultOf(const QString &id, PlatformWording::Form form)
{
    for (const ShortcutModel &b : DefaultShortcuts::bindings(PlatformWording::currentPlatform())) {
        if (b.id != id)
            continue;
        // Where the desktop chooses the keys, its choice is what the user presses.
        if (const QString trigger = HotKeyTriggers::instance().of(b.id); !trigger.isEmpty())
            return trigger;
        return PlatformWording::instance().keyCombination(b.modifiers, ShortcutModel::_keyLabel(b.key), form);
    }
    return {};
}

void ShortcutWords::install(QObject *owner, Source source)
{
    installed() = {owner, std::move(source)};
}

void ShortcutWords::remove(const QObject *owner)
{
    Installed &current = installed();
    if (current.owner == owner)
        current = {};
}

} // namespace voxaly
