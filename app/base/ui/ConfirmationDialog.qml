import QtQuick
import Voxaly

// The confirmation dialog: modal, over a darkened and blurred window.
FocusScope {
    id: root
    property var dialog
    property Item backdrop
    focus: true
    z: 100

    Loader {
        id: blur
        anchors.fill: parent
        source: "effects/BackdropBlur" + (RenderBackend.software ? "Plain" : "") + ".qml"
    }
    Binding { target: blur.item; property: "backdrop"; value: root.backdrop; when: blur.item !== null }
    Binding { target: blur.item; property: "radius"; value: 12; when: blur.item !== null }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.3)
    }
    // Swallows clicks: clicking outside the dialog does not close it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }

    Rectangle {
        id: card
        objectName: "confirmationDialog"
        anchors.centerIn: parent
        width: parent.width - 2 * 20 * LayoutScale.sx
        height: column.height + 2 * 16
        radius: 20
        color: AppColors.dialogBackground

        // Sizes rounded up to whole pixels, as a layout would: the text keeps to the pixel grid.
        Column {
            id: column
            x: 16
            y: 16
            width: parent.width - 2 * 16
            spacing: 12

            SvgIcon {
                x: Math.round((parent.width - width) / 2)
                width: 40
                height: 40
                source: root.dialog && root.dialog.icon.length > 0 ? root.dialog.icon : "assets/images/ui/circle-alert.svg"
            }
            AppText {
                objectName: "dialogTitle"
                width: parent.width
                height: Math.ceil(implicitHeight)
                horizontalAlignment: Text.AlignHCenter
                style: AppTextStyle.normalBold24
                text: root.dialog ? root.dialog.title : ""
            }
            Loader {
                width: parent.width
                height: Math.ceil(implicitHeight)
                active: root.dialog && root.dialog.messageWidget.toString().length > 0
                visible: active
                Component.onCompleted: {
                    if (active)
                        setSource(root.dialog.messageWidget, root.dialog.messageWidgetProperties)
                }
            }
            AppText {
                objectName: "dialogMessage"
                width: parent.width
                height: Math.ceil(implicitHeight)
                visible: root.dialog && root.dialog.hasMessage && root.dialog.messageWidget.toString().length === 0
                horizontalAlignment: Text.AlignHCenter
                style: AppTextStyle.normalRegular16
                color: AppColors.secondaryText
                text: root.dialog && root.dialog.hasMessage ? root.dialog.message : ""
            }
            OutlineTextButton {
                id: confirm
                objectName: "dialogConfirm"
                width: parent.width
                text: root.dialog ? root.dialog.buttonTitle : ""
                Accessible.role: Accessible.Button
                Accessible.name: text
                borderColor: AppColors.text
                labelColor: AppColors.text
                onClicked: root.dialog.confirm()
            }
            AppText {
                objectName: "dialogCancel"
                x: Math.round((parent.width - width) / 2)
                width: Math.ceil(implicitWidth)
                height: Math.ceil(implicitHeight)
                visible: root.dialog && root.dialog.showCancelButton
                style: AppTextStyle.normalBold16
                color: AppColors.accentTeal
                font.underline: true
                text: root.dialog ? root.dialog.cancelButtonTitle : ""
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: root.dialog.cancel()
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.dialog.cancel()
                }
            }
        }
    }
    Component.onCompleted: confirm.forceActiveFocus()
}
