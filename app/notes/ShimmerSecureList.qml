import QtQuick
import Voxaly
import Voxaly.Notes

// Ten placeholder rows while the catalogue loads: a rounded box, a bar and a dot, with a light
// band sweeping across them. The sweep runs only while the placeholder is visible.
Column {
    id: root
    objectName: "shimmerSecureList"
    property real phase
    readonly property color baseColor: AppColors.light ? "#E7E7E7" : "#3A3633"
    readonly property color shineColor: AppColors.light ? "#F7F7F7" : "#57514C"
    spacing: 0

    Accessible.role: Accessible.Animation
    Accessible.name: "Loading formats"

    NumberAnimation on phase {
        from: -0.4
        to: 1.4
        duration: 1200
        loops: Animation.Infinite
        running: root.visible
    }

    // How bright a shape is: brightest where the band stands, by its horizontal middle.
    function shade(item, row) {
        const middle = (item.x + item.width / 2) / Math.max(1, root.width)
        const distance = Math.abs(root.phase - middle - row * 0.04)
        const light = Math.max(0, 1 - distance * 4)
        return Qt.tint(root.baseColor, Qt.rgba(root.shineColor.r, root.shineColor.g, root.shineColor.b, light))
    }

    // The 6.4 linter cannot tell that the ids of this file reach into its delegates.
    Repeater {
        model: 10
        delegate: Item {
            id: placeholder
            required property int index
            width: root.width // qmllint disable unqualified
            height: 44

            Rectangle {
                id: box
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                radius: 5
                color: root.shade(box, placeholder.index) // qmllint disable unqualified
            }
            Rectangle {
                id: bar
                x: box.x + box.width + 12
                anchors.verticalCenter: parent.verticalCenter
                width: (placeholder.width - x - 40) * (placeholder.index % 3 === 0 ? 0.55 : placeholder.index % 3 === 1 ? 0.75 : 0.65)
                height: 12
                radius: 6
                color: root.shade(bar, placeholder.index) // qmllint disable unqualified
            }
            Rectangle {
                id: dot
                x: placeholder.width - width - 4
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                radius: 9
                color: root.shade(dot, placeholder.index) // qmllint disable unqualified
            }
        }
    }
}
