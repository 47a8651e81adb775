import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Notes

// The notes list's menu for one note: Copy, Summarize, Play (only without a summary), the two
// exports (audio only when there is some), Delete.
Popup {
    id: root
    objectName: "noteActionsPopover"
    property string noteId
    /// Opens the format picker for the note; the list passes how.
    signal summarizeRequested(string noteId)

    readonly property bool showPlay: noteId.length > 0 && !NoteActions.hasSummary(noteId)
    readonly property bool showSaveAudio: noteId.length > 0 && NoteActions.hasAudio(noteId)
    width: 224 * LayoutScale.sx
    implicitHeight: contentHeight + topPadding + bottomPadding
    contentHeight: column.implicitHeight
    padding: 6 * LayoutScale.sx
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function act(action) {
        const id = root.noteId
        root.close()
        action(id)
    }

    background: Rectangle {
        color: AppColors.surface
        radius: 10 * LayoutScale.sx
        border.width: 1
        border.color: AppColors.borderGrey
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: [
                { label: "Copy", icon: "assets/images/content_copy.svg", shown: true, danger: false,
                  run: () => root.act(id => NoteActions.copyNote(id)) },
                { label: "Summarize", icon: "assets/images/description.svg", shown: true, danger: false,
                  run: () => root.act(id => root.summarizeRequested(id)) },
                { label: "Play", icon: "assets/images/play_circle.svg", shown: root.showPlay, danger: false,
                  run: () => root.act(id => NoteActions.playNote(id)) },
                { label: "Export as Markdown…", icon: "assets/images/description.svg", shown: true, danger: false,
                  run: () => root.act(id => NoteActions.exportMarkdown(id)) },
                { label: "Save audio as…", icon: "assets/images/play_circle.svg", shown: root.showSaveAudio, danger: false,
                  run: () => root.act(id => NoteActions.saveAudio(id)) },
                { label: "Delete", icon: "assets/images/delete.svg", shown: true, danger: true,
                  run: () => root.act(id => NoteActions.deleteFromList(id)) }
            ]
            delegate: ItemDelegate {
                id: item
                required property var modelData
                Layout.fillWidth: true
                visible: item.modelData.shown
                implicitHeight: 36 * LayoutScale.sy
                padding: 6 * LayoutScale.sx
                Accessible.role: Accessible.MenuItem
                Accessible.name: item.modelData.label
                readonly property color tint: item.modelData.danger ? AppColors.accentRed : AppColors.text
                background: Rectangle {
                    radius: 6 * LayoutScale.sx
                    color: AppColors.text
                    opacity: item.down ? 0.12 : item.hovered ? 0.06 : 0
                }
                contentItem: RowLayout {
                    spacing: 8 * LayoutScale.sx
                    SvgIcon {
                        Layout.preferredWidth: 22 * LayoutScale.sx
                        Layout.preferredHeight: 22 * LayoutScale.sx
                        source: item.modelData.icon
                        color: item.tint
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: item.modelData.label
                        style: AppTextStyle.normalRegular14
                        color: item.tint
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                        maximumLineCount: 1
                    }
                }
                onClicked: item.modelData.run()
            }
        }
    }
}
