import QtQuick
import QtQuick.Layouts
import Voxaly
import Voxaly.Notes

// The notes header: an invitation to record and the record button. Without notes it fills
// the screen and carries the stickers; above a list it is only as tall as its content.
Item {
    id: root
    objectName: "NoteEmptyStateWidget"
    /// True while there are no notes.
    property bool fullHeight: true
    /// The height to fill when fullHeight.
    property real availableHeight: 560
    /// The window height the proportions refer to.
    property real windowHeight: 560

    readonly property real topOffset: windowHeight * (fullHeight ? 0.12 : 0.03)
    implicitHeight: fullHeight ? availableHeight : topOffset + content.implicitHeight + windowHeight * 0.03

    // The recorder screen starts the recording itself as soon as it opens.
    function startRecording() {
        Navigator.push("RecorderScreen")
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: AppColors.light ? "#FFFFFF" : "#24211F" }
            GradientStop { position: 0.5; color: AppColors.light ? "#F5B5B5" : "#5A2B2B" }
            GradientStop { position: 1.0; color: AppColors.light ? "#FFFFFF" : "#24211F" }
        }
    }

    DecorativeStickers {
        anchors.fill: parent
        visible: root.fullHeight
    }

    ColumnLayout {
        id: content
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.topOffset
        width: parent.width
        spacing: 12 * LayoutScale.sy

        AppText {
            objectName: "headerText"
            Layout.fillWidth: true
            Layout.leftMargin: 20 * LayoutScale.sx
            Layout.rightMargin: 20 * LayoutScale.sx
            horizontalAlignment: Text.AlignHCenter
            text: "Let’s take a note"
            font.family: AppTextStyle.family
            font.weight: Font.Bold
            font.pixelSize: 24 * LayoutScale.sx
        }

        Item {
            id: recordButton
            objectName: "recordButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: root.windowHeight / 5
            Layout.preferredHeight: root.windowHeight / 5
            scale: recordArea.pressed ? 0.95 : 1
            Accessible.role: Accessible.Button
            Accessible.name: "Start Recording"
            Accessible.onPressAction: root.startRecording()
            SvgIcon {
                anchors.fill: parent
                source: "assets/images/red_record.svg"
                recolor: false
            }
            MouseArea {
                id: recordArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.startRecording()
            }
            ToolTipLabel {
                shown: recordArea.containsMouse
                text: "Start Recording"
            }
        }
    }
}
