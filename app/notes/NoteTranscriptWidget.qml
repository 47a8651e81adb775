import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Notes

// The transcript pane: date line, the editable transcript, then play, copy, format, delete and
// (after typing) save.
Rectangle {
    id: root
    objectName: "NoteTranscriptWidget"
    required property NoteDetailBackend backend
    signal formatPickerRequested()

    color: Qt.rgba(AppColors.accentTeal.r, AppColors.accentTeal.g, AppColors.accentTeal.b, 0.08)
    radius: 12 * LayoutScale.sx
    implicitHeight: content.implicitHeight + 2 * content.anchors.margins

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 14 * LayoutScale.sx
        spacing: 10 * LayoutScale.sy

        NoteDateLine {
            Layout.fillWidth: true
            text: root.backend.dateText
        }

        TextArea {
            id: transcriptField
            objectName: "transcriptField"
            Layout.fillWidth: true
            text: root.backend.initialTranscript
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            color: AppColors.text
            font: AppTextStyle.normalRegular16
            selectByMouse: true
            background: null
            padding: 0
            Accessible.name: "Transcript"
            // Only what the user types marks the transcript as edited.
            property bool typing: false
            onActiveFocusChanged: typing = activeFocus
            onTextChanged: if (typing) root.backend.typeTranscript(text)
        }

        CommonDividerWidget {
            Layout.fillWidth: true
            Layout.leftMargin: -20 * LayoutScale.sx
            Layout.rightMargin: -20 * LayoutScale.sx
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4 * LayoutScale.sx
            IconButton {
                objectName: "playButton"
                tip: "Play"
                iconSource: "assets/images/play_circle.svg"
                onClicked: root.backend.play()
            }
            CopyTextWidget {
                copyText: transcriptField.text
            }
            IconButton {
                objectName: "chooseFormatButton"
                tip: "Choose Format"
                iconSource: "assets/images/description.svg"
                onClicked: root.formatPickerRequested()
            }
            DeleteTextWidget {
                noteId: root.backend.noteId
            }
            Item { Layout.fillWidth: true }
            IconButton {
                objectName: "saveTranscriptButton"
                visible: root.backend.isTranscriptEdited
                tip: "Save Transcript"
                iconSource: "assets/images/ui/save.svg"
                iconColor: AppColors.accentTeal
                onClicked: root.backend.saveTranscript()
            }
        }
    }
}
