// qmllint disable unqualified
import QtQuick
import QtQuick.Controls.Basic
import Voxaly
import Voxaly.Markdown
import Voxaly.Notes

// The checklist view: the summary line by line, a real checkbox in front of every task line.
// A tick rewrites its line and stores the note's summary at once.
Item {
    id: root
    objectName: "CheckboxMarkdownWidget"
    /// The note shown: its summary, else its title, else "Unknown"; read once, when shown.
    property var note: ({})
    /// Called with the whole summary after each tick, once it has been handed to the store.
    signal summaryStored(string summary)
    readonly property alias markdownData: lines.markdownData
    implicitWidth: parent ? parent.width : 400
    implicitHeight: lines.count === 0 || root.failed ? empty.implicitHeight : rows.implicitHeight + 32

    function toggleCheckbox(index) {
        if (!lines.toggleCheckbox(index))
            return
        const id = root.note ? root.note._id : undefined
        if (id)
            NoteController.storeSummary(id, lines.markdownData)
        root.summaryStored(lines.markdownData)
    }

    ChecklistModel {
        id: lines
        property int count: 0
        onModelReset: count = rowCount()
    }

    /// Drawing the checklist failed as a whole: the failure text shows instead.
    property bool failed: false
    Component.onCompleted: {
        try {
            lines.setMarkdownData(CommonMethod.markdownTextOf(root.note))
        } catch (error) {
            CommonMethod.logViewError("⚠️ Fatal error in checklist build: " + error + "\n" + (error.stack ?? ""))
            root.failed = true
        }
    }

    AppText {
        visible: root.failed
        width: root.width
        text: "⚠️ Failed to load checklist"
        style: AppTextStyle.normalRegular14
        color: AppColors.accentRed
        opacity: 0.8
    }

    AppText {
        id: empty
        visible: lines.count === 0 && !root.failed
        width: root.width
        text: "No checklist available"
        style: AppTextStyle.normalRegular14
        font.italic: true
        opacity: 0.7
    }

    WindowedListView {
        id: rows
        visible: lines.count > 0 && !root.failed
        x: 16
        y: 16
        width: root.width - 32
        model: lines
        delegate: Loader {
            id: row
            required property int index
            required property string line
            required property bool isCheckbox
            required property bool checked
            required property string label
            width: rows.width
            // A row that cannot be drawn stays empty; the others are unaffected.
            onStatusChanged: if (status === Loader.Error)
                CommonMethod.logViewError("⚠️ Error rendering checklist line " + index + ": the row could not be built\n" + new Error().stack)
            height: item ? (item as Item).implicitHeight : 0
            sourceComponent: isCheckbox ? checkboxRow : markdownRow

            Component {
                id: markdownRow
                CommonMarkdownWidget {
                    width: row.width
                    note: ({ summary: row.line })
                }
            }
            Component {
                id: checkboxRow
                Item {
                    implicitHeight: Math.max(box.implicitHeight, labelText.implicitHeight) + 12
                    CheckBox {
                        id: box
                        objectName: "checklistBox"
                        padding: 0
                        checked: row.checked
                        // The state follows the model only: a click asks it to flip.
                        nextCheckState: function() {
                            root.toggleCheckbox(row.index)
                            return row.checked ? Qt.Checked : Qt.Unchecked
                        }
                        indicator: Rectangle {
                            implicitWidth: 18
                            implicitHeight: 18
                            y: 2
                            radius: 4
                            color: row.checked ? AppColors.checkboxTicked : "transparent"
                            border.width: 1.5
                            border.color: row.checked ? AppColors.checkboxTicked : AppColors.secondaryText
                            SvgIcon {
                                anchors.centerIn: parent
                                visible: row.checked
                                source: "qrc:/assets/images/ui/check.svg"
                                color: AppColors.checkboxTick
                                width: 14
                                height: 14
                            }
                        }
                        Accessible.role: Accessible.CheckBox
                        Accessible.name: row.label
                        Accessible.checkable: true
                        Accessible.checked: row.checked
                    }
                    AppText {
                        id: labelText
                        anchors.left: box.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        text: row.label
                        textFormat: Text.PlainText
                        style: AppTextStyle.normalRegular14
                        font.strikeout: row.checked
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.toggleCheckbox(row.index)
                        }
                    }
                }
            }
        }
    }
}
