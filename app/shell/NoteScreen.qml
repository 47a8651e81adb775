import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Notes
import Voxaly.Recording
import Voxaly.Shell

// The notes section: the header, then the signed-in user's notes, newest first.
FocusScope {
    id: root
    objectName: "NoteScreen"
    readonly property var notes: NoteController
    readonly property bool hasNotes: notes.noteList.count > 0
    readonly property var pending: PendingRecordingController
    readonly property bool hasPending: pending.recordings.count > 0
    readonly property real windowHeight: Window.window ? Window.window.height : height
    /// True from a pull on the list until the reload it started has finished.
    property bool pullRefreshing: false

    function openNote(noteId) {
        Navigator.push("NoteDetailScreen", { noteId: noteId })
    }
    function openActions(noteId, anchor) {
        actions.noteId = noteId
        actions.parent = anchor
        actions.x = anchor.width - actions.width
        actions.y = anchor.height
        actions.open()
    }
    function openFormatPicker(noteId) {
        FormatPicker.open(root.notes.noteById(noteId), root)
    }

    NoteActionsPopover {
        id: actions
        onSummarizeRequested: noteId => root.openFormatPicker(noteId)
    }
    // One view height per key press; clamped, since the list's extent past the built rows is
    // only an estimate.
    function scrollByPage(direction) {
        const top = list.originY
        const bottom = Math.max(top, list.originY + list.contentHeight - list.height)
        list.contentY = Math.max(top, Math.min(bottom, list.contentY + direction * list.height))
    }
    function pullToRefresh() {
        pullRefreshing = true
        notes.refresh()
    }

    Connections {
        target: root.notes
        function onLoadingChanged() {
            if (!root.notes.loading)
                root.pullRefreshing = false
        }
    }

    // After the first frame: the notes.
    Timer {
        interval: 0
        running: true
        onTriggered: root.notes.refresh()
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.pageBackground
    }

    ListView {
        id: list
        objectName: "noteList"
        anchors.fill: parent
        clip: true
        model: root.notes.noteList
        interactive: root.hasNotes || root.hasPending
        reuseItems: true
        boundsBehavior: Flickable.DragOverBounds
        // The section's keyboard goes to the list: Page Up/Down, Home and End move through it.
        focus: true
        activeFocusOnTab: true
        Component.onCompleted: forceActiveFocus()
        Accessible.role: Accessible.List
        Accessible.name: "Notes"
        Keys.onPressed: event => {
            if (event.key === Qt.Key_PageDown)
                root.scrollByPage(1)
            else if (event.key === Qt.Key_PageUp)
                root.scrollByPage(-1)
            else if (event.key === Qt.Key_Home)
                list.positionViewAtBeginning()
            else if (event.key === Qt.Key_End)
                list.positionViewAtEnd()
            else
                return
            event.accepted = true
        }
        ScrollBar.vertical: ScrollBar { policy: root.hasNotes ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        // The 6.4 linter cannot tell that the ids of this file reach into its header and delegates.
        // The invitation to record, then the recordings still waiting to become notes.
        header: Column {
            width: ListView.view.width
            NoteEmptyStateWidget {
                width: parent.width
                fullHeight: !root.hasNotes && !root.hasPending // qmllint disable unqualified
                availableHeight: parent.ListView.view.height
                windowHeight: root.windowHeight // qmllint disable unqualified
            }
            Repeater {
                model: root.pending.recordings // qmllint disable unqualified
                delegate: Column {
                    id: pendingCell
                    required property string file
                    required property string dateText
                    required property string durationText
                    required property string failure
                    required property bool sending
                    width: parent ? parent.width : 0
                    PendingRecordingTile {
                        objectName: "pendingRecording"
                        width: parent.width
                        dateText: pendingCell.dateText
                        durationText: pendingCell.durationText
                        failure: pendingCell.failure
                        sending: pendingCell.sending
                        onRetryRequested: root.pending.retry(pendingCell.file) // qmllint disable unqualified
                        onDeleteRequested: root.pending.confirmRemove(pendingCell.file) // qmllint disable unqualified
                    }
                    CommonDividerWidget {
                        width: parent.width
                    }
                }
            }
        }

        delegate: Column {
            id: cell
            required property int index
            required property string noteId
            required property string title
            required property string dateText
            required property string formatIcon
            width: ListView.view.width
            CommonDividerWidget {
                width: parent.width
                visible: cell.index > 0
            }
            NoteListTile {
                id: tile
                width: parent.width
                noteId: cell.noteId
                title: cell.title
                dateText: cell.dateText
                formatIcon: cell.formatIcon
                onTapped: root.openNote(cell.noteId) // qmllint disable unqualified
                onActionsRequested: anchor => root.openActions(cell.noteId, anchor)
                // Only the row of the note whose audio is loaded carries the small player.
                Loader {
                    parent: tile.playerSlot
                    width: parent ? parent.width : 0
                    // An unloaded player leaves no space behind.
                    height: item ? (item as Item).implicitHeight : 0
                    active: SoundController.currentNoteId === cell.noteId
                    sourceComponent: NoteAudioPlayer {
                        noteId: cell.noteId // qmllint disable unqualified
                    }
                }
            }
        }

        onDraggingChanged: {
            if (!dragging && verticalOvershoot < -70 * LayoutScale.sy && root.hasNotes && !root.pullRefreshing)
                root.pullToRefresh()
        }
    }

    // The refresh indicator, pulled down with the list and kept up until the reload ends.
    BusyIndicator {
        objectName: "refreshIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.pullRefreshing ? 12 * LayoutScale.sy : Math.min(12 * LayoutScale.sy, -list.verticalOvershoot - height)
        width: 36 * LayoutScale.sx
        height: width
        visible: root.pullRefreshing || list.verticalOvershoot < -height
        running: visible
    }
}
