import QtQuick
import Qt5Compat.GraphicalEffects

// A blurred copy of what lies behind a layer: all of the backdrop, or the part under the
// layer, with rounded corners when cornerRadius is set.
Item {
    id: root
    property Item backdrop
    property rect area
    property real radius: 12
    property real cornerRadius: 0

    FastBlur {
        id: blur
        anchors.fill: parent
        radius: root.radius
        visible: root.cornerRadius <= 0
        source: ShaderEffectSource { sourceItem: root.backdrop; sourceRect: root.area; live: true }
    }
    OpacityMask {
        anchors.fill: parent
        visible: root.cornerRadius > 0
        source: root.cornerRadius > 0 ? blur : null
        maskSource: Rectangle { width: root.width; height: root.height; radius: root.cornerRadius }
    }
}
