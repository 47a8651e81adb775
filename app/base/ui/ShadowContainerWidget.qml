import QtQuick
import Voxaly

// A card: surface colour, radius 12, thin border, soft shadow, inner space.
Item {
    id: root
    property color color: AppColors.surface
    property color borderColor: "#E9E9E9"
    property color shadowColor: "#E9E9E9"
    property real padding: 12
    default property alias content: inner.data
    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding

    Loader {
        id: shadow
        anchors.fill: box
        source: "effects/SoftShadow" + (RenderBackend.software ? "Plain" : "") + ".qml"
    }
    Binding { target: shadow.item; property: "target"; value: box; when: shadow.item !== null }
    Binding { target: shadow.item; property: "shadowColor"; value: root.shadowColor; when: shadow.item !== null }
    Rectangle {
        id: box
        anchors.fill: parent
        radius: 12
        color: root.color
        border.width: 1
        border.color: root.borderColor
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: root.padding
    }
}
