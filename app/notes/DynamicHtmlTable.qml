import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Markdown
import Voxaly.Notes

// Edits a note whose summary is one Markdown table: the table as a grid, dialogs to add and
// delete rows and columns and to change a cell or a header, and "save" to write it back.
Item {
    id: root
    objectName: "DynamicHtmlTable"
    property int routeId
    property var args
    readonly property string noteId: args && args.noteId ? args.noteId : ""
    readonly property TableController table: TableEditor.controller()
    property bool loaded: false

    onArgsChanged: load()
    Component.onCompleted: load()

    function load() {
        if (loaded || !args || !table)
            return
        table.refreshData(args.summary ? args.summary : "")
        loaded = true
    }

    function save() {
        if (!table.canSave)
            return
        const summary = table.convertTableDataToMarkdown(table.tableData)
        const id = noteId
        Navigator.back()
        NoteController.storeSummary(id, summary)
    }

    // "Row 2: Apple": body rows numbered with the header as row 1, each with its first cell.
    function rowEntries(data, word) {
        const entries = []
        for (let i = 1; i < data.length; ++i)
            entries.push(word + " " + (i + 1) + ": " + data[i][0])
        return entries
    }
    // "Column 1: Name": each column with its header text.
    function columnEntries(data, word) {
        const entries = []
        const header = data.length > 0 ? data[0] : []
        for (let i = 0; i < header.length; ++i)
            entries.push(word + " " + (i + 1) + ": " + header[i])
        return entries
    }

    function _showAddRowDialog() { addRowDialog.open() }
    function _showAddColumnDialog() { addColumnDialog.open() }
    function _showDeleteRowDialog() { deleteRowDialog.open() }
    function _showDeleteColumnDialog() { deleteColumnDialog.open() }
    function _showEditDialog(row, column) {
        editCellDialog.row = row
        editCellDialog.column = column
        editCellDialog.open()
    }
    function _showHeaderEditDialog(column) {
        editHeaderDialog.column = column
        editHeaderDialog.open()
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.pageBackground
    }

    CommonAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        title: Tr.t("edit_summary")
        TableTextButton {
            objectName: "saveTableButton"
            text: Tr.t("save")
            enabled: root.table !== null && root.table.canSave
            onClicked: root.save()
        }
    }

    Flickable {
        id: scroller
        objectName: "tableScroller"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: buttons.top
        anchors.leftMargin: 20 * LayoutScale.sx
        anchors.rightMargin: 20 * LayoutScale.sx
        anchors.bottomMargin: 12
        visible: root.table && root.table.columnCount > 0
        clip: true
        // Room for the card's shadow on every side.
        contentWidth: width
        contentHeight: card.height + 2 * 10
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ShadowContainerWidget {
            id: card
            x: 0
            y: 10
            width: scroller.width
            height: grid.implicitHeight + 2 * padding
            borderColor: AppColors.light ? "#E9E9E9" : AppColors.borderGrey
            shadowColor: AppColors.light ? "#E9E9E9" : "transparent"

            Column {
                id: grid
                objectName: "tableGrid"
                width: card.width - 2 * card.padding
                // Neighbouring cells share one border line.
                spacing: -1

                Repeater {
                    model: root.table ? root.table.rows : null
                    delegate: Item {
                        id: rowItem
                        required property int index
                        required property var cells
                        required property bool isHeader
                        readonly property int columns: cells.length
                        readonly property real cellWidth: columns > 0 ? (grid.width + columns - 1) / columns : 0 // qmllint disable unqualified
                        width: grid.width // qmllint disable unqualified
                        height: {
                            let h = 0
                            for (let i = 0; i < cellRepeater.count; ++i) {
                                const cell = cellRepeater.itemAt(i)
                                if (cell)
                                    h = Math.max(h, cell.neededHeight)
                            }
                            return h
                        }

                        Repeater {
                            id: cellRepeater
                            model: rowItem.cells
                            delegate: Rectangle {
                                id: cell
                                required property int index
                                required property string modelData
                                readonly property real neededHeight: field.implicitHeight
                                objectName: "cell_" + rowItem.index + "_" + index // qmllint disable unqualified
                                x: index * (rowItem.cellWidth - 1) // qmllint disable unqualified
                                width: rowItem.cellWidth // qmllint disable unqualified
                                height: rowItem.height // qmllint disable unqualified
                                color: "transparent"
                                border.width: 1
                                border.color: AppColors.borderGrey
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.length > 0 ? modelData : "-"
                                Accessible.onPressAction: cell.edit()

                                function edit() {
                                    if (rowItem.isHeader) // qmllint disable unqualified
                                        root._showHeaderEditDialog(index) // qmllint disable unqualified
                                    else
                                        root._showEditDialog(rowItem.index, index) // qmllint disable unqualified
                                }

                                TextArea {
                                    id: field
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    leftPadding: 8
                                    rightPadding: 8
                                    topPadding: 10
                                    bottomPadding: 10
                                    background: null
                                    readOnly: true
                                    activeFocusOnPress: false
                                    wrapMode: TextEdit.Wrap
                                    textFormat: TextEdit.PlainText
                                    text: cell.modelData
                                    placeholderText: "-"
                                    placeholderTextColor: AppColors.hintGrey
                                    color: AppColors.text
                                    font: rowItem.isHeader ? AppTextStyle.normalBold14 : AppTextStyle.normalRegular14 // qmllint disable unqualified
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: cell.edit()
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // A summary in which no table line could be read.
    ColumnLayout {
        objectName: "noTableView"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 20 * LayoutScale.sx
        visible: root.table && root.table.columnCount === 0
        spacing: 16
        AppText {
            objectName: "noTableMessage"
            Layout.fillWidth: true
            style: AppTextStyle.normalRegular16
            color: AppColors.secondaryText
            text: Tr.t("table_no_rows")
        }
        PrimaryTextButton {
            objectName: "startTableButton"
            Layout.fillWidth: true
            text: Tr.t("start_table")
            svgIcon: "assets/images/ui/plus.svg"
            Accessible.name: Tr.t("start_table")
            onClicked: root.table.startTable()
        }
    }

    RowLayout {
        id: buttons
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20 * LayoutScale.sx
        spacing: 8
        Repeater {
            model: [
                { name: "addRowButton", sign: "+", icon: "rows-3", label: "add_row" },
                { name: "addColumnButton", sign: "+", icon: "columns-3", label: "add_column" },
                { name: "deleteRowButton", sign: "-", icon: "rows-3", label: "select_row_to_delete" },
                { name: "deleteColumnButton", sign: "-", icon: "columns-3", label: "select_column_to_delete" }
            ]
            delegate: PrimaryTextButton {
                required property var modelData
                required property int index
                objectName: modelData.name
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: modelData.sign
                labelSize: 20
                svgIcon: "assets/images/ui/" + modelData.icon + ".svg"
                Accessible.name: Tr.t(modelData.label)
                onClicked: {
                    if (index === 0)
                        root._showAddRowDialog() // qmllint disable unqualified
                    else if (index === 1)
                        root._showAddColumnDialog() // qmllint disable unqualified
                    else if (index === 2)
                        root._showDeleteRowDialog() // qmllint disable unqualified
                    else
                        root._showDeleteColumnDialog() // qmllint disable unqualified
                }
            }
        }
    }

    TableDialog {
        id: addRowDialog
        objectName: "addRowDialog"
        table: root.table
        title: Tr.t("add_row")
        confirmText: Tr.t("add")
        onAboutToShow: addRowField.text = ""
        onOpened: addRowField.input.forceActiveFocus()
        onConfirmed: {
            const position = root.table.readPosition(addRowField.text, root.table.rowCount)
            root.table.addRow(position)
            close()
        }
        TextFormFieldWidget {
            id: addRowField
            objectName: "addRowField"
            width: parent.width
            maxLines: 1
            hintText: Tr.t("position_0_based")
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onSubmitted: addRowDialog.confirmed()
        }
    }

    TableDialog {
        id: addColumnDialog
        objectName: "addColumnDialog"
        table: root.table
        title: Tr.t("add_column")
        confirmText: Tr.t("add")
        onAboutToShow: addColumnField.text = ""
        onOpened: addColumnField.input.forceActiveFocus()
        onConfirmed: {
            const position = root.table.readPosition(addColumnField.text, root.table.columnCount)
            root.table.addColumn(position)
            close()
        }
        TextFormFieldWidget {
            id: addColumnField
            objectName: "addColumnField"
            width: parent.width
            maxLines: 1
            hintText: Tr.t("position_0_based")
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onSubmitted: addColumnDialog.confirmed()
        }
    }

    TableDialog {
        id: deleteRowDialog
        objectName: "deleteRowDialog"
        table: root.table
        title: Tr.t("select_row_to_delete")
        TableEntryList {
            objectName: "deleteRowList"
            width: parent.width
            maxHeight: deleteRowDialog.windowHeight * 0.6
            entries: root.rowEntries(root.table ? root.table.tableData : [], Tr.t("row"))
            onPicked: (index) => root.table.removeRow(index + 1)
        }
    }

    TableDialog {
        id: deleteColumnDialog
        objectName: "deleteColumnDialog"
        table: root.table
        title: Tr.t("select_column_to_delete")
        TableEntryList {
            objectName: "deleteColumnList"
            width: parent.width
            maxHeight: deleteColumnDialog.windowHeight * 0.6
            entries: root.columnEntries(root.table ? root.table.tableData : [], Tr.t("column"))
            onPicked: (index) => root.table.removeColumn(index)
        }
    }

    TableDialog {
        id: editCellDialog
        objectName: "editCellDialog"
        property int row: 0
        property int column: 0
        table: root.table
        title: Tr.t("edit_cell")
        confirmText: Tr.t("save")
        onAboutToShow: editCellField.text = root.table.tableData[row][column]
        onOpened: {
            editCellField.input.forceActiveFocus()
            editCellField.input.cursorPosition = editCellField.text.length
        }
        onConfirmed: {
            const text = editCellField.text
            close()
            root.table.updateCell(row, column, text)
        }
        TextFormFieldWidget {
            id: editCellField
            objectName: "editCellField"
            width: parent.width
            hintText: "-"
        }
    }

    TableDialog {
        id: editHeaderDialog
        objectName: "editHeaderDialog"
        property int column: 0
        table: root.table
        title: Tr.t("edit_header")
        confirmText: Tr.t("save")
        onAboutToShow: editHeaderField.text = root.table.tableData[0][column]
        onOpened: {
            editHeaderField.input.forceActiveFocus()
            editHeaderField.input.cursorPosition = editHeaderField.text.length
        }
        onConfirmed: {
            const text = editHeaderField.text
            close()
            root.table.updateHeader(column, text)
        }
        TextFormFieldWidget {
            id: editHeaderField
            objectName: "editHeaderField"
            width: parent.width
            hintText: Tr.t("header_name")
        }
    }
}
