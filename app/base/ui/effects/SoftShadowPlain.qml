import QtQuick

// A shadow of a few translucent outlines, each wider and fainter: no blur pass needed.
Item {
    id: root
    property Item target
    property color shadowColor
    readonly property real baseRadius: (root.target as Rectangle)?.radius ?? 0

    component Ring: Rectangle {
        property int step
        property real baseRadius
        property color shade
        anchors.fill: parent
        anchors.margins: -2 * (step + 1)
        radius: baseRadius + 2 * (step + 1)
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(shade.r, shade.g, shade.b, shade.a * (0.6 - 0.13 * step))
    }

    Ring { step: 0; baseRadius: root.baseRadius; shade: root.shadowColor }
    Ring { step: 1; baseRadius: root.baseRadius; shade: root.shadowColor }
    Ring { step: 2; baseRadius: root.baseRadius; shade: root.shadowColor }
    Ring { step: 3; baseRadius: root.baseRadius; shade: root.shadowColor }
}
