#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "hot_key.h"
#include "record_json.h"
#include "secure_model.h"

namespace voxaly {

/// How the keys of a shortcut are named where the program runs. The running desktop's wording is
/// provided from above (setCurrent), as the record cannot know the desktop.
class ShortcutWording
{
public:
    virtual ~ShortcutWording() = default;
    /// The label of @p modifier, ending with its separator ("⌘ ", "Super+").
    virtual QString modifierLabel(HotKeyModifier modifier) const = 0;
    /// The desktop's own text for the keys of the shortcut @p id, where the desktop chose them;
    /// empty otherwise.
    virtual QString triggerOf(const QString &id) const = 0;

    /// The running desktop's wording; until one is provided, modifiers have no labels.
    static const ShortcutWording &current();
    /// @p provider gives the running desktop's wording when first asked.
    static void setCurrent(const ShortcutWording &(*provider)());
};

/// One global shortcut: its key combination, what it does, and for a summary slot the format
/// it applies to the selected text.
struct ShortcutModel
{
    QString id;                      ///< "record", "stop", or "summary0" … "summary9"
    QString action;                  ///< the label shown for it; a summary slot's format title
    int key = 0;                     ///< code point of the lower-case letter or of the digit
    QList<HotKeyModifier> modifiers; ///< in the order they are shown
    std::optional<SecureModel> format;
    bool isSummarySlot = false;

    /// The modifiers' labels then the key's, in the running desktop's words: "⌘ ⌥ R" on
    /// macOS, "Super+Alt+R" on Linux.
    QString humanLabel() const;
    /// The same in the words of @p wording.
    QString humanLabel(const ShortcutWording &wording) const;
    /// "R", "S", "0" … "9"; empty when @p key has no printable label.
    static QString _keyLabel(int key);
    static QString _modifierLabel(HotKeyModifier modifier);
    static QString _modifierLabel(HotKeyModifier modifier, const ShortcutWording &wording);

    HotKey hotKey() const { return {key, modifiers}; }

    /// Throws RecordError when a member has the wrong type.
    static ShortcutModel fromJson(const Json &json);
    Json toJson() const;
};

} // namespace voxaly
