import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Voxaly

// The dialog frame around one content view: heading "Choose Format" and a close button.
// Modal over the darkened window; 280 to 400 wide, as tall as its content. The content view
// takes the frame's width (width: parent.width).
Popup {
    id: root
    objectName: "customDialog"
    default property alias content: body.data
    readonly property real windowWidth: parent ? (parent.Window.window ? parent.Window.window.width : parent.width) : 400
    readonly property real windowHeight: parent ? (parent.Window.window ? parent.Window.window.height : parent.height) : 560

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: T.Overlay.overlay
    leftMargin: 30
    rightMargin: 30
    topMargin: 16
    bottomMargin: 16
    padding: 16
    width: Math.max(280, Math.min(400, windowWidth - 2 * 30))

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.3) }

    background: Rectangle {
        radius: 12
        color: AppColors.dialogBackground
        // The dark dialog stands out from the darkened window by its edge.
        border.width: AppColors.light ? 0 : 1
        border.color: AppColors.borderGrey
    }

    contentHeight: column.implicitHeight
    // Given as contentData rather than contentItem: the 6.4 linter warns on ids in a deferred
    // contentItem.
    contentData: ColumnLayout {
        id: column
        width: root.availableWidth
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            AppText {
                objectName: "dialogHeading"
                Layout.fillWidth: true
                style: AppTextStyle.normalBold14
                text: "Choose Format"
            }
            ToolButton {
                id: close
                objectName: "dialogClose"
                implicitWidth: 32
                implicitHeight: 32
                focusPolicy: Qt.NoFocus
                Accessible.role: Accessible.Button
                Accessible.name: "Close"
                ToolTip.visible: hovered
                ToolTip.text: "Close"
                ToolTip.delay: 500
                onClicked: root.close()
                background: Rectangle {
                    radius: width / 2
                    color: close.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
                }
                contentItem: Item {
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        source: "assets/images/ui/x.svg"
                    }
                }
            }
        }
        Item {
            id: body
            Layout.fillWidth: true
            implicitHeight: childrenRect.height
        }
    }
}
