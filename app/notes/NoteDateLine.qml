import QtQuick
import QtQuick.Layouts
import Voxaly
import Voxaly.Notes

// The clock and a note's date and time.
RowLayout {
    id: root
    property string text
    spacing: 6 * LayoutScale.sx
    SvgIcon {
        Layout.preferredWidth: 16 * LayoutScale.sx
        Layout.preferredHeight: 16 * LayoutScale.sx
        source: "assets/images/time.svg"
        color: AppColors.secondaryText
    }
    AppText {
        objectName: "dateLine"
        Layout.fillWidth: true
        text: root.text
        style: AppTextStyle.normalRegular14
        color: AppColors.secondaryText
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
    }
}
