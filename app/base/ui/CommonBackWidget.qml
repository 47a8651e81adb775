import QtQuick
import QtQuick.Controls.Basic
import Voxaly

// The back button: arrow icon, tooltip "Back"; goes back one screen unless given an action.
ToolButton {
    id: root
    property var backAction: null
    implicitWidth: 40
    implicitHeight: 40
    ToolTip.visible: hovered
    ToolTip.text: "Back"
    Accessible.name: "Back"
    ToolTip.delay: 500
    focusPolicy: Qt.NoFocus
    onClicked: {
        const action = root.backAction
        if (action)
            action()
        else
            Navigator.back()
    }
    background: Rectangle { radius: width / 2; color: root.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent" }
    contentItem: Item {
        SvgIcon {
            anchors.centerIn: parent
            width: 20 * LayoutScale.sx
            height: 20 * LayoutScale.sx
            source: "assets/images/arrow_back.svg"
        }
    }
}
