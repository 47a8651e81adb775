import QtQuick
import QtQuick.Controls.Basic
import Voxaly

// Outlined button: transparent inside, 2-wide border.
AbstractButton {
    id: root
    property color borderColor: AppColors.text
    property color labelColor: AppColors.text
    property real labelSize: 16
    implicitHeight: 48 * LayoutScale.sy
    implicitWidth: 200
    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 10 * LayoutScale.sx
        color: root.down ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
        border.width: 2
        border.color: root.borderColor
    }
    contentItem: AppText {
        text: root.text
        style: AppTextStyle.normalSemiBold16
        font.pixelSize: root.labelSize
        color: root.labelColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
}
