import QtQuick
import QtQuick.Shapes
import Voxaly

// The looping loader: a turning teal arc over a faint ring (the design of assets/json/loader.json).
Item {
    id: root
    implicitWidth: 60
    implicitHeight: 60
    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: Qt.rgba(0x0D / 255, 0x94 / 255, 0x88 / 255, 0.2)
            strokeWidth: root.width / 10
            fillColor: "transparent"
            PathAngleArc { centerX: root.width / 2; centerY: root.height / 2; radiusX: root.width * 0.38; radiusY: radiusX; startAngle: 0; sweepAngle: 360 }
        }
    }
    Shape {
        id: arc
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: "#0D9488"
            strokeWidth: root.width / 10
            capStyle: ShapePath.RoundCap
            fillColor: "transparent"
            PathAngleArc { centerX: root.width / 2; centerY: root.height / 2; radiusX: root.width * 0.38; radiusY: radiusX; startAngle: -90; sweepAngle: 100 }
        }
        RotationAnimator on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite; running: root.visible }
    }
}
