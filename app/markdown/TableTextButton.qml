import QtQuick
import QtQuick.Controls.Basic
import Voxaly
import Voxaly.Markdown

// A text-only button in bold 18: the editor's "save" and its dialogs' actions.
AbstractButton {
    id: root
    property color labelColor: AppColors.accentTeal
    padding: 8
    opacity: enabled ? 1 : 0.4
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: root.text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    background: Rectangle {
        radius: 8
        color: root.down || root.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
    }
    contentItem: AppText {
        text: root.text
        style: AppTextStyle.normalBold18
        color: root.labelColor
        lineHeight: 1
        wrapMode: Text.NoWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
