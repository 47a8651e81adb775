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
    readonly property alias search: search
    readonly property bool searching: search.active

    NoteSearch {
        id: search
        query: searchField.text
    }
    function clearSearch() {
        searchField.text = ""
        list.forceActiveFocus()
    }
    // Only while the notes section is what the window shows.
    Shortcut {
        sequences: [StandardKey.Find] // qmllint disable unqualified
        enabled: root.visible
        onActivated: searchField.input.forceActiveFocus()
    }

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

    // The search field, above the list.
    Item {
        id: searchBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: searchField.implicitHeight + 16 * LayoutScale.sy
        TextFormFieldWidget {
            id: searchField
            objectName: "searchField"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 20 * LayoutScale.sx
            anchors.rightMargin: 20 * LayoutScale.sx
            maxLines: 1
            svgIcon: "assets/images/search.svg"
            hintText: "Search notes"
            input.rightPadding: clearButton.visible ? clearButton.width + 4 : 0
            input.Keys.onEscapePressed: root.clearSearch()
            input.Keys.onDownPressed: list.forceActiveFocus()
        }
        Item {
            id: clearButton
            objectName: "clearSearch"
            anchors.right: searchField.right
            anchors.rightMargin: 8 * LayoutScale.sx
            anchors.verticalCenter: searchField.verticalCenter
            width: 28 * LayoutScale.sx
            height: width
            visible: searchField.text.length > 0
            Accessible.role: Accessible.Button
            Accessible.name: "Clear search"
            Accessible.onPressAction: root.clearSearch()
            SvgIcon {
                anchors.centerIn: parent
                width: 16 * LayoutScale.sx
                height: width
                source: "assets/images/ui/x.svg"
                color: AppColors.hintGrey
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.clearSearch()
            }
        }
    }

    ListView {
        id: list
        objectName: "noteList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: searchBar.bottom
        anchors.bottom: parent.bottom
        clip: true
        // While searching, the matches, best first; cleared, the whole list again.
        model: root.searching ? search.results : root.notes.noteList
        interactive: root.hasNotes || root.hasPending || root.searching
        // Rows made for one model are not handed to the other: Qt 6.4 shows them with the
        // values they had.
        reuseItems: !root.searching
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
            else if (event.key === Qt.Key_Escape && root.searching)
                root.clearSearch()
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
                visible: !root.searching // qmllint disable unqualified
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
            AppText {
                objectName: "noMatches"
                width: parent.width
                visible: root.searching && search.results.count === 0 && !search.busy // qmllint disable unqualified
                topPadding: 24 * LayoutScale.sy
                horizontalAlignment: Text.AlignHCenter
                color: AppColors.hintGrey
                text: search.failed ? "The notes cannot be searched right now" // qmllint disable unqualified
                                    : "No notes match"
            }
        }

        delegate: Column {
            id: cell
            required property int index
            required property string noteId
            required property string title
            required property string dateText
            required property string formatIcon
            required property string titleMarkup
            required property string excerptMarkup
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
                titleMarkup: cell.titleMarkup
                excerptMarkup: cell.excerptMarkup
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

        onAtYEndChanged: {
            if (atYEnd && root.searching)
                search.loadMore()
        }

        onDraggingChanged: {
            if (!dragging && verticalOvershoot < -70 * LayoutScale.sy && root.hasNotes && !root.pullRefreshing
                    && !root.searching)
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
