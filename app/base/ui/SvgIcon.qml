import QtQuick
import Voxaly

// A monochrome SVG asset drawn in one colour. Local assets are coloured by the image loader:
// a plain image, no effect layer; a remote one is coloured by an overlay.
Item {
    id: root
    property string source
    property color color: AppColors.text
    property bool recolor: true
    implicitWidth: 24
    implicitHeight: 24

    readonly property bool remote: root.source.startsWith("http")
    readonly property string address: root.source.length === 0 ? "" : (root.source.startsWith("qrc:") || remote || root.source.startsWith("file:") ? root.source : "qrc:/" + root.source)

    Image {
        id: image
        anchors.fill: parent
        source: root.address.length === 0 ? "" : root.remote ? root.address : root.recolor ? TintedIcon.url(root.address, root.color) : TintedIcon.plainUrl(root.address)
        sourceSize.width: Math.max(1, root.width)
        sourceSize.height: Math.max(1, root.height)
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: !(root.recolor && root.remote)
    }
    Loader {
        id: overlay
        anchors.fill: image
        // Not "active": a Loader loads a set source before its bindings are evaluated.
        source: root.recolor && root.remote ? "effects/Tint" + (RenderBackend.software ? "Plain" : "") + ".qml" : ""
    }
    Binding { target: overlay.item; property: "target"; value: image; when: overlay.item !== null }
    Binding { target: overlay.item; property: "tint"; value: root.color; when: overlay.item !== null }
}
