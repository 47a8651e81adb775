import QtQuick
import Voxaly
import Qt5Compat.GraphicalEffects

// A monochrome SVG asset drawn in one colour.
Item {
    id: root
    property string source
    property color color: AppColors.text
    property bool recolor: true
    implicitWidth: 24
    implicitHeight: 24

    Image {
        id: image
        anchors.fill: parent
        source: root.source.length === 0 ? "" : (root.source.startsWith("qrc:") || root.source.startsWith("http") || root.source.startsWith("file:") ? root.source : "qrc:/" + root.source)
        sourceSize.width: Math.max(1, root.width) * 2
        sourceSize.height: Math.max(1, root.height) * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: !root.recolor
    }
    ColorOverlay {
        anchors.fill: image
        source: image
        color: root.color
        visible: root.recolor
    }
}
