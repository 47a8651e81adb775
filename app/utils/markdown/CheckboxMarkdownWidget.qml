// qmllint disable unqualified
import QtQuick
import QtQuick.Controls.Basic
import Voxaly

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
    implicitHeight: lines.count === 0 ? empty.implicitHeight : rows.contentHeight + 32

    // A long checklist has thousands of lines: only those in the caller's window are built, and
    // a tick rebuilds its own row only. The nearest Flickable up the tree is that window;
    // without one every line shows.
    readonly property Flickable scroller: {
        for (let p = root.parent; p; p = p.parent) {
            const f = p as Flickable
            if (f)
                return f
        }
        return null
    }
    // Where the rows start in the scroller's content; reading each y keeps it current.
    readonly property real topInScroller: {
        const f = root.scroller
        if (!f)
            return rowsArea.y
        let y = rowsArea.y
        for (let p = root as Item; p && p !== f.contentItem && p !== f; p = p.parent)
            y += p.y
        return y
    }
    onScrollerChanged: root.place()
    onTopInScrollerChanged: root.place()

    // Puts the list where the window is, in the view's own coordinates. It is done here, not in
    // bindings: what the list builds changes the content's height, which may move the scroller
    // at once and call this again; the outer call then goes round once more.
    property bool _placing: false
    property bool _placeAgain: false
    function place() {
        if (root._placing) {
            root._placeAgain = true
            return
        }
        root._placing = true
        for (let round = 0; round < 4; ++round) {
            root._placeAgain = false
            const f = root.scroller
            const from = f ? Math.max(0, f.contentY - root.topInScroller) : 0
            const to = f ? Math.max(from, f.contentY + f.height - root.topInScroller) : rows.contentHeight
            rows.y = from
            rows.height = to - from
            // The ListView keeps rows above the built ones at an estimated place, originY, and
            // goes back to its start when its model is reset.
            rows.contentY = rows.originY + from
            if (!root._placeAgain)
                break
        }
        root._placing = false
    }

    Connections {
        target: root.scroller
        function onContentYChanged() { root.place() }
        function onHeightChanged() { root.place() }
    }

    function shownText() {
        const n = root.note || {}
        const text = n.summary !== undefined && n.summary !== null ? n.summary
                   : (n.title !== undefined && n.title !== null ? n.title : "Unknown")
        return String(text).trim()
    }

    function toggleCheckbox(index) {
        if (!lines.toggleCheckbox(index))
            return
        const id = root.note ? root.note._id : undefined
        if (id)
            Controllers.notes.storeSummary(id, lines.markdownData)
        root.summaryStored(lines.markdownData)
    }

    ChecklistModel {
        id: lines
        property int count: 0
        onModelReset: count = rowCount()
    }

    Component.onCompleted: lines.setMarkdownData(shownText())

    AppText {
        id: empty
        visible: lines.count === 0
        width: root.width
        text: "No checklist available"
        style: AppTextStyle.normalRegular14
        font.italic: true
        opacity: 0.7
    }

    Item {
        id: rowsArea
        visible: lines.count > 0
        x: 16
        y: 16
        width: root.width - 32
        height: rows.contentHeight
        ListView {
            id: rows
            width: rowsArea.width
            onOriginYChanged: root.place()
            onContentHeightChanged: root.place()
            onCountChanged: root.place()
            // A reset model takes the list back to its start.
            onContentYChanged: placeLater.restart()
            Component.onCompleted: root.place()
            Timer {
                id: placeLater
                interval: 0
                onTriggered: root.place()
            }
            interactive: false
            currentIndex: -1
            highlightFollowsCurrentItem: false
            keyNavigationEnabled: false
            cacheBuffer: root.scroller ? Math.max(0, root.scroller.height) : 0
            model: lines
            delegate: Loader {
                id: row
                required property int index
                required property string line
                required property bool isCheckbox
                required property bool checked
                required property string label
                width: rows.width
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
                                border.color: row.checked ? AppColors.checkboxTicked : AppColors.checkboxEmpty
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
}
