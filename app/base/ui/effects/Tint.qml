import QtQuick
import Qt5Compat.GraphicalEffects

// Draws an item in one colour. Effects live in files of their own, loaded by URL when first
// needed: the effects module and its shader compiler are not loaded at start.
ColorOverlay {
    id: root
    property Item target
    property color tint
    source: root.target
    color: root.tint
}
