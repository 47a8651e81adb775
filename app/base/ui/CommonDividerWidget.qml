import QtQuick
import Voxaly

// A hairline in divider grey with 20 free on each side.
Item {
    implicitHeight: 1
    implicitWidth: parent ? parent.width : 400
    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 20 * LayoutScale.sx
        anchors.rightMargin: 20 * LayoutScale.sx
        color: AppColors.dividerGrey
    }
}
