/*
 * Turns a shortcut into its JSON form and back, and into the label shown to the user. Labels
 * depend on a wording that is reached through one provider function shared by the whole program; a
 * shortcut labelled before setCurrent is called shows its key without modifiers. Reading checks
 * types and ranges before anything is cast to an int or a modifier.
 */
#include "shortcut_model.h"

#include <QChar>

#include <climits>

using namespace Qt::StringLiterals;

namespace voxaly {

using namespace record;

namespace {

class UnnamedModifiers final : public ShortcutWording
{
public:
    QString modifierLabel(HotKeyModifier) const override { return {}; }
    QString triggerOf(const QString &) const override { return {}; }
};

const ShortcutWording &unnamedModifiers()
{
    static const UnnamedModifiers wording;
    return wording;
}

// Holds the function, not its result, so the wording is fetched anew at each current() call. It is
// never null, since setCurrent swaps a null provider for the default one.
const ShortcutWording &(*wordingProvider)() = &unnamedModifiers;

} // namespace

const ShortcutWording &ShortcutWording::current()
{
    return wordingProvider();
}

void ShortcutWording::setCurrent(const ShortcutWording &(*provider)())
{
    wordingProvider = provider ? provider : &unnamedModifiers;
}

QString ShortcutModel::humanLabel() const
{
    const ShortcutWording &wording = ShortcutWording::current();
    // Where the desktop hands out the keys, it has the last word on which they are.
    if (const QString trigger = wording.triggerOf(id); !trigger.isEmpty())
        return trigger;
    return humanLabel(wording);
}

QString ShortcutModel::humanLabel(const ShortcutWording &wording) const
{
    // Labels bring their own separators, so plain joining is enough: "Super+" and "Alt+" with key
    // 114 give "Super+Alt+R".
    QString label;
    for (const HotKeyModifier modifier : modifiers)
        label += _modifierLabel(modifier, wording);
    return label + _keyLabel(key);
}

QString ShortcutModel::_keyLabel(int key)
{
    // 0x10FFFF is the last Unicode code point. Zero, negative and larger values are turned away
    // before the int is read as a char32_t.
    if (key <= 0 || key > 0x10FFFF)
        return {};
    const QString text = QString::fromUcs4(reinterpret_cast<const char32_t *>(&key), 1);
    // at(0) is one UTF-16 unit, so a code point above 0xFFFF, which begins with a surrogate, gets
    // no label.
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace())
        return {};
    return text.toUpper();
}

QString ShortcutModel::_modifierLabel(HotKeyModifier modifier)
{
    return _modifierLabel(modifier, ShortcutWording::current());
}

QString ShortcutModel::_modifierLabel(HotKeyModifier modifier, const ShortcutWording &wording)
{
    return wording.modifierLabel(modifier);
}

ShortcutModel ShortcutModel::fromJson(const Json &json)
{
    requireObject(json, "ShortcutModel");
    const Json &id = value(json, "id");
    const Json &action = value(json, "action");
    const Json &key = value(json, "key");
    const Json &modifiers = value(json, "modifiers");
    if (!id.is_string() || !action.is_string())
        throw RecordError("ShortcutModel: id and action must be texts");
    if (!key.is_number())
        throw RecordError("ShortcutModel: key must be a number");
    if (!modifiers.is_array())
        throw RecordError("ShortcutModel: modifiers must be a list");
    ShortcutModel m;
    m.id = toQString(id.get<std::string>());
    m.action = toQString(action.get<std::string>());
    // Out of an int's range a key would not convert, or convert to another one.
    if (const double number = key.get<double>(); !(number > INT_MIN - 1.0 && number < INT_MAX + 1.0))
        throw RecordError("ShortcutModel: key out of range");
    // A fraction is cut off here: 114.9 becomes 114.
    m.key = key.get<int>();
    for (const Json &code : modifiers) {
        // The cast below checks nothing, so codes outside 0 to 5 are refused here. An unsigned
        // number too large for qint64 turns negative and is refused as well.
        if (!code.is_number_integer() || code.get<qint64>() < 0 || code.get<qint64>() > 5)
            throw RecordError("ShortcutModel: unknown modifier");
        m.modifiers << static_cast<HotKeyModifier>(code.get<int>());
    }
    m.format = readRecord<SecureModel>(json, "format");
    m.isSummarySlot = readTruth(json, "isSummarySlot").value_or(false);
    return m;
}

Json ShortcutModel::toJson() const
{
    Json j = Json::object();
    j["id"] = toStdString(id);
    j["action"] = toStdString(action);
    j["key"] = key;
    Json codes = Json::array();
    for (const HotKeyModifier modifier : modifiers)
        codes.push_back(static_cast<int>(modifier));
    j["modifiers"] = std::move(codes);
    j["format"] = writeRecord(format);
    j["isSummarySlot"] = isSummarySlot;
    return j;
}

} // namespace voxaly
