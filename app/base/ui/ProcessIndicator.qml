import QtQuick
import Voxaly

// The busy layer: dim window, a turning record mark in the centre.
Rectangle {
    id: root
    color: Qt.rgba(0, 0, 0, 0.3)
    z: 150
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }
    SvgIcon {
        id: mark
        objectName: "processIndicatorImage"
        anchors.centerIn: parent
        width: Math.min(root.width, root.height) * 0.15
        height: width
        // Drawn only while the layer shows: the window's first frame does not wait for it.
        source: root.visible ? "assets/images/red_record.svg" : ""
        recolor: false
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
