import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Notes

// One note: its editable title, then its summary pane, or its transcript pane when it has no
// summary; the full player at the bottom while audio plays or is paused.
Item {
    id: root
    objectName: "NoteDetailScreen"
    property int routeId
    property var args
    readonly property SoundController sound: SoundController

    function openFormatPicker() {
        FormatPicker.open(NoteController.noteById(detail.noteId), root)
    }

    NoteDetailBackend {
        id: detail
        noteId: root.args && root.args.noteId ? root.args.noteId : ""
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.pageBackground
    }

    CommonAppBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: ""
    }

    Flickable {
        id: scroller
        objectName: "noteScroller"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: player.visible ? player.top : parent.bottom
        contentWidth: width
        contentHeight: column.implicitHeight + 24 * LayoutScale.sy
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 20 * LayoutScale.sx
            width: scroller.width - 40 * LayoutScale.sx
            spacing: 12 * LayoutScale.sy

            RowLayout {
                Layout.fillWidth: true
                spacing: 8 * LayoutScale.sx
                TextField {
                    id: titleField
                    objectName: "titleField"
                    Layout.fillWidth: true
                    text: detail.initialTitle
                    placeholderText: "Title"
                    placeholderTextColor: AppColors.hintGrey
                    color: AppColors.text
                    font: AppTextStyle.normalBold24
                    selectByMouse: true
                    background: null
                    leftPadding: 0
                    Accessible.name: "Title"
                    onTextEdited: detail.typeTitle(text)
                    // A long title shows its beginning until the user goes into it.
                    onTextChanged: if (!activeFocus) cursorPosition = 0
                    onActiveFocusChanged: if (!activeFocus) cursorPosition = 0
                    Keys.onReturnPressed: if (detail.isTitleEdited) detail.saveTitle()
                }
                IconButton {
                    objectName: "saveTitleButton"
                    visible: detail.isTitleEdited
                    tip: "Save Title"
                    iconSource: "assets/images/ui/save.svg"
                    iconColor: AppColors.accentTeal
                    onClicked: detail.saveTitle()
                }
            }

            Loader {
                id: pane
                objectName: "pane"
                Layout.fillWidth: true
                sourceComponent: !detail.hasNote ? null : detail.hasSummary ? summaryPane : transcriptPane
            }
        }
    }

    Component {
        id: summaryPane
        NoteSummaryWidget {
            backend: detail // qmllint disable unqualified
        }
    }
    Component {
        id: transcriptPane
        NoteTranscriptWidget {
            backend: detail // qmllint disable unqualified
            onFormatPickerRequested: root.openFormatPicker() // qmllint disable unqualified
        }
    }

    AudioPlayerUI {
        id: player
        objectName: "fullPlayer"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
