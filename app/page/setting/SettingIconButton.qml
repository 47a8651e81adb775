import QtQuick
import QtQuick.Controls.Basic
import Voxaly

// A round icon button of the settings bar, with its tooltip.
ToolButton {
    id: root
    property string iconSource
    property string tip
    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.NoFocus
    Accessible.name: root.tip
    ToolTip.visible: hovered
    ToolTip.text: root.tip
    ToolTip.delay: 500
    background: Rectangle { radius: width / 2; color: root.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent" }
    contentItem: Item {
        SvgIcon {
            anchors.centerIn: parent
            width: 22 * LayoutScale.sx
            height: 22 * LayoutScale.sx
            source: root.iconSource
        }
    }
}
