import QtQuick
import QtQuick.Layouts
import Voxaly
import Voxaly.Notes

// One row of the notes list: title, date and format icon on the left, the actions button on
// the right.
Item {
    id: root
    property string noteId
    property string title
    property string dateText
    property string formatIcon
    /// While searching: the title and the matching part of the note as styled text, every
    /// character of the note's own escaped, the matched words in bold.
    property string titleMarkup
    property string excerptMarkup
    /// Space below the row for the inline player of the note that is playing.
    property alias playerSlot: playerSlot

    signal tapped()
    signal actionsRequested(Item anchor)

    readonly property real pad: 12 * LayoutScale.sy
    implicitHeight: row.implicitHeight + 2 * pad + playerSlot.height

    Rectangle {
        anchors.fill: parent
        color: AppColors.text
        opacity: rowArea.containsMouse ? 0.04 : 0
    }
    MouseArea {
        id: rowArea
        objectName: "rowArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
    Accessible.role: Accessible.Button
    Accessible.name: root.title.length > 0 ? root.title : "Untitled note"
    Accessible.description: root.dateText
    Accessible.onPressAction: root.tapped()

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: root.pad
        anchors.leftMargin: 20 * LayoutScale.sx
        anchors.rightMargin: 8 * LayoutScale.sx
        spacing: 8 * LayoutScale.sx

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2 * LayoutScale.sy
            AppText {
                objectName: "titleText"
                Layout.fillWidth: true
                textFormat: root.titleMarkup.length > 0 ? Text.StyledText : Text.PlainText
                text: root.titleMarkup.length > 0 ? root.titleMarkup : root.title
                Accessible.name: root.title
                font.family: AppTextStyle.family
                // Marked, the title is set lighter so that its matched words stand out in bold.
                font.weight: root.titleMarkup.length > 0 ? Font.Normal : Font.Bold
                font.pixelSize: 16 * LayoutScale.sx
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            AppText {
                objectName: "excerptText"
                Layout.fillWidth: true
                visible: root.excerptMarkup.length > 0
                textFormat: Text.StyledText
                text: root.excerptMarkup
                Accessible.name: text.replace(/<[^>]*>/g, "")
                font.family: AppTextStyle.family
                font.weight: Font.Normal
                font.pixelSize: 13 * LayoutScale.sx
                color: AppColors.hintGrey
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6 * LayoutScale.sx
                AppText {
                    objectName: "dateText"
                    Layout.fillWidth: icon.text.length === 0
                    Layout.maximumWidth: row.width
                    text: root.dateText
                    font.family: AppTextStyle.family
                    font.weight: Font.Normal
                    font.pixelSize: 12 * LayoutScale.sx
                    color: AppColors.hintGrey
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                SvgDisplayWidget {
                    id: icon
                    objectName: "formatIcon"
                    Layout.alignment: Qt.AlignVCenter
                    text: root.formatIcon
                }
                Item { Layout.fillWidth: icon.text.length > 0 }
            }
        }

        Item {
            id: actions
            objectName: "actionsButton"
            Layout.preferredWidth: 36 * LayoutScale.sx
            Layout.preferredHeight: 36 * LayoutScale.sx
            Accessible.role: Accessible.Button
            Accessible.name: "Actions"
            Accessible.onPressAction: root.actionsRequested(actions)
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: AppColors.text
                opacity: actionsArea.pressed ? 0.12 : actionsArea.containsMouse ? 0.06 : 0
            }
            SvgIcon {
                anchors.centerIn: parent
                width: 20 * LayoutScale.sx
                height: width
                source: "assets/images/ui/ellipsis-vertical.svg"
                color: AppColors.text
            }
            MouseArea {
                id: actionsArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.actionsRequested(actions)
            }
            ToolTipLabel {
                shown: actionsArea.containsMouse
                text: "Actions"
            }
        }
    }

    Item {
        id: playerSlot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: childrenRect.height
    }
}
