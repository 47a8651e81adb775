import QtQuick
import QtQuick.Controls.Basic
import Voxaly
import Voxaly.Shell

// A settings row that is one switch: its label on the left, the track on the right, framed
// like the screen's other fields.
Switch {
    id: control
    implicitHeight: 44 * LayoutScale.sy
    leftPadding: 12
    rightPadding: 12
    spacing: 8
    Accessible.name: text
    Keys.onReturnPressed: toggle()
    Keys.onEnterPressed: toggle()

    background: Rectangle {
        radius: 8
        color: control.down ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
        border.width: 1
        border.color: control.visualFocus ? AppColors.text : AppColors.borderGrey
    }
    contentItem: AppText {
        rightPadding: control.indicator.width + control.spacing
        style: AppTextStyle.normalRegular14
        lineHeight: 1
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        text: control.text
    }
    indicator: Rectangle {
        x: control.width - width - control.rightPadding
        y: (control.height - height) / 2
        implicitWidth: 40
        implicitHeight: 22
        radius: height / 2
        color: control.checked ? AppColors.accentTeal : AppColors.borderGrey

        Rectangle {
            x: control.checked ? parent.width - width - 3 : 3
            y: 3
            width: parent.height - 6
            height: width
            radius: width / 2
            color: "#FFFFFF"
            Behavior on x {
                NumberAnimation { duration: 120 }
            }
        }
    }
}
