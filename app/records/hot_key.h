#pragma once

#include <QList>

namespace voxaly {

/// A modifier of a system-wide key combination; the numbers are the stored modifier codes.
enum class HotKeyModifier { Alt = 0, CapsLock = 1, Control = 2, Fn = 3, Meta = 4, Shift = 5 };

/// One key with its modifiers. The key is the code point of the lower-case letter or of the
/// digit ('r' = 114, '0' = 48).
struct HotKey
{
    int key = 0;
    QList<HotKeyModifier> modifiers;
};

} // namespace voxaly
