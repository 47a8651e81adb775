import QtQuick
import Qt5Compat.GraphicalEffects

// An item clipped to rounded corners.
OpacityMask {
    id: root
    property Item target
    property real cornerRadius
    source: root.target
    maskSource: Rectangle { width: root.width; height: root.height; radius: root.cornerRadius }
}
