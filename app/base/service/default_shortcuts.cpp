/*
 * Builds the starting key bindings from fixed values, with the modifiers chosen by platform name;
 * bindings() assembles the list from modifiers() and summarySlot().
 */
#include "default_shortcuts.h"

using namespace Qt::StringLiterals;

namespace voxaly::DefaultShortcuts {

QList<HotKeyModifier> modifiers(const QString &platform)
{
    if (platform == u"macos"_s)
        return {HotKeyModifier::Meta, HotKeyModifier::Alt};
    // In the order the keys sit on the keyboard, as the label shows them.
    return {HotKeyModifier::Control, HotKeyModifier::Meta, HotKeyModifier::Alt};
}

// The key is the digit's character code: slot 3 gives '0' + 3, which is '3'. Past 9 the sum is no
// longer a digit, so callers keep to 0–9.
ShortcutModel summarySlot(int slot, const QString &platform)
{
    return ShortcutModel{
        u"summary"_s + QString::number(slot), QString(), '0' + slot, modifiers(platform), std::nullopt, true};
}

QList<ShortcutModel> bindings(const QString &platform)
{
    QList<ShortcutModel> list{
        ShortcutModel{u"record"_s, u"Record"_s, 'r', modifiers(platform), std::nullopt, false},
        ShortcutModel{u"stop"_s, u"Stop Recording"_s, 's', modifiers(platform), std::nullopt, false}};
    for (int slot = 0; slot <= 9; ++slot)
        list << summarySlot(slot, platform);
    return list;
}

// Shares 'r' with the record binding, as windowKey() shares 's' with stop; only the modifiers keep
// them apart.
HotKey recorderKey()
{
    return HotKey{'r', {HotKeyModifier::Meta}};
}

HotKey windowKey()
{
    return HotKey{'s', {HotKeyModifier::Shift, HotKeyModifier::Meta}};
}

} // namespace voxaly::DefaultShortcuts
