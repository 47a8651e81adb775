import QtQuick
import Qt5Compat.GraphicalEffects

// A soft shadow around an item.
DropShadow {
    id: root
    property Item target
    property color shadowColor
    source: root.target
    radius: 10
    samples: 21
    color: root.shadowColor
}
