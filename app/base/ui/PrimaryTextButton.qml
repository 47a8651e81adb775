import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly

// Filled button; without an action it is drawn disabled.
AbstractButton {
    id: root
    // The product red keeps the white label readable in both themes.
    property color backgroundColor: AppColors.productRed
    property color foregroundColor: "white"
    property real labelSize: 16
    property string svgIcon: ""
    property color svgColor: foregroundColor
    property color borderColor: "transparent"
    property real borderWidth: 0
    property bool hasAction: true
    enabled: hasAction
    implicitHeight: 48 * LayoutScale.sy
    implicitWidth: 200
    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    readonly property color shownForeground: enabled ? foregroundColor : Qt.rgba(1, 1, 1, 0.38)

    background: Rectangle {
        radius: 10 * LayoutScale.sx
        color: root.backgroundColor
        opacity: root.enabled ? (root.down ? 0.85 : 1) : 0.5
        border.width: root.borderWidth
        border.color: root.borderColor
    }
    contentItem: Item {
        RowLayout {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 8
            SvgIcon {
                visible: root.svgIcon.length > 0
                source: root.svgIcon
                color: root.enabled ? root.svgColor : root.shownForeground
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
            AppText {
                Layout.fillWidth: true
                text: root.text
                style: AppTextStyle.normalSemiBold16
                font.pixelSize: root.labelSize
                color: root.shownForeground
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                // One line: the body text's extra leading would lift it above the icon.
                lineHeight: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
        }
    }
}
