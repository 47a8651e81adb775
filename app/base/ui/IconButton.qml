import QtQuick
import QtQuick.Controls.Basic
import Voxaly

// A round icon button with its tooltip, which is also its accessible name.
ToolButton {
    id: root
    property string iconSource
    property string tip
    property color iconColor: AppColors.text
    property bool recolor: true
    property real iconSize: 22 * LayoutScale.sx
    implicitWidth: Math.max(40, iconSize + 16)
    implicitHeight: implicitWidth
    focusPolicy: Qt.NoFocus
    Accessible.name: root.tip
    // A tool button given its own accessible name is not pressed by assistive tools otherwise.
    Accessible.onPressAction: root.clicked()
    ToolTip.visible: hovered && root.tip.length > 0
    ToolTip.text: root.tip
    ToolTip.delay: 500
    background: Rectangle { radius: width / 2; color: root.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent" }
    contentItem: Item {
        SvgIcon {
            anchors.centerIn: parent
            width: root.iconSize
            height: root.iconSize
            source: root.iconSource
            color: root.iconColor
            recolor: root.recolor
        }
    }
}
