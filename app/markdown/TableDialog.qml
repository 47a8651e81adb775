import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Voxaly
import Voxaly.Markdown

// A dialog of the table editor: modal, closed without effect by a click outside it or a back
// request, with a title, one content view and, when confirmText is set, a cancel and a
// confirming button. While open it is the top of the navigation stack.
Popup {
    id: root
    // The editor's TableController.
    property TableController table
    property string title
    property string confirmText: ""
    default property alias content: body.data
    readonly property int routeId: routes.routeId
    readonly property real windowWidth: parent ? (parent.Window.window ? parent.Window.window.width : parent.width) : 400
    readonly property real windowHeight: parent ? (parent.Window.window ? parent.Window.window.height : parent.height) : 560

    signal confirmed()

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: T.Overlay.overlay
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

    onAboutToShow: routes.opened()
    onClosed: routes.closed()

    TableDialogBackend {
        id: routes
        table: root.table
        onCloseRequested: root.close()
    }

    contentHeight: column.implicitHeight
    contentData: ColumnLayout {
        id: column
        width: root.availableWidth
        spacing: 12
        AppText {
            objectName: "tableDialogTitle"
            Layout.fillWidth: true
            style: AppTextStyle.normalBold18
            text: root.title
        }
        Item {
            id: body
            Layout.fillWidth: true
            implicitHeight: childrenRect.height
        }
        RowLayout {
            Layout.fillWidth: true
            visible: root.confirmText.length > 0
            spacing: 8
            Item { Layout.fillWidth: true }
            TableTextButton {
                objectName: "tableDialogCancel"
                text: Tr.t("cancel")
                labelColor: AppColors.hintGrey
                onClicked: root.close()
            }
            TableTextButton {
                objectName: "tableDialogConfirm"
                text: root.confirmText
                onClicked: root.confirmed()
            }
        }
    }
}
