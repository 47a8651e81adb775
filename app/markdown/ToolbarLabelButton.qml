import QtQuick
import QtQuick.Controls.Basic
import Voxaly
import Voxaly.Markdown

// A toolbar item that shows a short label instead of an icon, with its tooltip as its name.
ToolButton {
    id: root
    property string label
    property string tip
    implicitWidth: 36
    implicitHeight: 36
    focusPolicy: Qt.NoFocus
    Accessible.name: root.tip
    ToolTip.visible: hovered && root.tip.length > 0
    ToolTip.text: root.tip
    ToolTip.delay: 500
    background: Rectangle { radius: width / 2; color: root.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent" }
    contentItem: AppText {
        text: root.label
        style: AppTextStyle.normalBold14
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
    }
}
