#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "model/record_json.h"
#include "model/secure_model.h"
#include "platform/hot_key_facility.h"
#include "service/platform_wording.h"

namespace voxaly {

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
    /// The same in the words of @p wording's table.
    QString humanLabel(const PlatformWording &wording) const;
    /// "R", "S", "0" … "9"; empty when @p key has no printable label.
    static QString _keyLabel(int key);
    static QString _modifierLabel(HotKeyModifier modifier);
    static QString _modifierLabel(HotKeyModifier modifier, const PlatformWording &wording);

    HotKey hotKey() const { return {key, modifiers}; }

    /// Throws RecordError when a member has the wrong type.
    static ShortcutModel fromJson(const Json &json);
    Json toJson() const;
};

} // namespace voxaly
