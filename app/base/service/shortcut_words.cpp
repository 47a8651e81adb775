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

/// The running desktop's names for keys: its own text where it chose a shortcut's keys, else the
/// platform table's.
class DesktopShortcutWording final : public ShortcutWording
{
public:
    QString modifierLabel(HotKeyModifier modifier) const override
    {
        return PlatformWording::instance().modifierLabel(modifier);
    }
    QString triggerOf(const QString &id) const override { return HotKeyTriggers::instance().of(id); }
};

const ShortcutWording &desktopShortcutWording()
{
    static const DesktopShortcutWording wording;
    return wording;
}

// Shortcut records name their keys in the running desktop's words.
[[maybe_unused]] const bool shortcutRecordsUseTheDesktopsWords =
    (ShortcutWording::setCurrent(&desktopShortcutWording), true);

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
