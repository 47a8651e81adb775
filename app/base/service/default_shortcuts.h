#pragma once

#include <QList>
#include <QString>

#include "hot_key_facility.h"
#include "shortcut_model.h"

namespace voxaly {

/// The key combinations a user starts with, per desktop ("linux" or "macos", the names of
/// PlatformWording's tables). On Linux the bindings take Ctrl+Super+Alt: stock GNOME and KDE
/// bind nothing with those three, while Super+Alt+S reads the screen aloud in both and
/// Super+Alt+8 zooms in GNOME. macOS keeps ⌘ ⌥. Bindings a user has stored stay as they are.
namespace DefaultShortcuts {

/// The modifiers of the record, stop and summary bindings.
QList<HotKeyModifier> modifiers(const QString &platform);
/// The record, stop and summary 0–9 bindings, in list order.
QList<ShortcutModel> bindings(const QString &platform);
/// Summary slot @p slot (0–9), without a format.
ShortcutModel summarySlot(int slot, const QString &platform);

/// What the recorder holds for itself, on every desktop: start, pause and resume, and
/// showing or hiding the window.
HotKey recorderKey();
HotKey windowKey();

} // namespace DefaultShortcuts

} // namespace voxaly
