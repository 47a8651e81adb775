import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Shell

// A settings row that does one thing when pressed, framed like the screen's other fields; the
// keys that do the same stand on its right.
AbstractButton {
    id: control
    property string keys
    property color labelColor: AppColors.text
    implicitHeight: 44 * LayoutScale.sy
    leftPadding: 12
    rightPadding: 12
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 8
        color: control.down || control.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
        border.width: 1
        border.color: control.visualFocus ? AppColors.text : AppColors.borderGrey
    }
    contentItem: RowLayout {
        spacing: 8
        AppText {
            Layout.fillWidth: true
            style: AppTextStyle.normalSemiBold14
            lineHeight: 1
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            color: control.labelColor
            text: control.text
        }
        AppText {
            visible: control.keys.length > 0
            style: AppTextStyle.normalRegular12
            lineHeight: 1
            verticalAlignment: Text.AlignVCenter
            color: AppColors.hintGrey
            text: control.keys
            Accessible.ignored: true
        }
    }
}
