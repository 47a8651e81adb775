import QtQuick
import QtQuick.Controls.Basic
import Voxaly
import Voxaly.Markdown
import Voxaly.Notes

// Edits a note's summary as Markdown text, with the formatting toolbar under it, or shows the
// text rendered. Toolbar edits go through the text field's document, so undo covers them.
FocusScope {
    id: root
    objectName: "CommonTextEditor"
    property int routeId
    property var args
    /// true: editing mode; false: preview mode.
    property bool editing: true
    readonly property string noteId: root.args && root.args.noteId ? String(root.args.noteId) : ""
    readonly property string openingText: root.args ? MarkdownEditing.openingText(root.args.summary, root.args.title) : ""
    readonly property alias editorText: editor.text
    focus: true

    onOpeningTextChanged: root.load()
    Component.onCompleted: root.load()

    function load() {
        editor.text = root.openingText
        editor.cursorPosition = editor.length
        root.editing = true
        editor.forceActiveFocus()
    }

    function toggleFocus() {
        root.editing = !root.editing
        if (root.editing)
            editor.forceActiveFocus()
    }

    function _onSave() {
        NoteController.storeSummary(root.noteId, editor.text.trim())
        Navigator.back()
    }

    // The marker operation on the given selection; the selection follows the changed text.
    function applyMarkersAt(left, right, anchor, position) {
        root.editing = true
        const selection = MarkdownEditing.applyMarkers(editor.textDocument, anchor, position, left, right)
        editor.select(selection[0], selection[1])
        editor.forceActiveFocus()
    }

    function applyMarkers(left, right) {
        const anchor = editor.cursorPosition === editor.selectionStart ? editor.selectionEnd : editor.selectionStart
        root.applyMarkersAt(left, right, anchor, editor.cursorPosition)
    }

    function selectSingleLine() {
        const line = MarkdownEditing.singleLine(editor.text, editor.cursorPosition)
        editor.select(line[0], line[1])
        editor.forceActiveFocus()
    }

    function replaceAll(text) {
        MarkdownEditing.replaceText(editor.textDocument, text)
        editor.cursorPosition = text === "" ? 0 : editor.length
        editor.forceActiveFocus()
    }

    function insertLink(prefix, descriptionKey) {
        const description = Tr.t(descriptionKey)
        if (editor.selectionStart !== editor.selectionEnd)
            root.applyMarkers(MarkdownEditing.linkAroundSelection(prefix, description), ")")
        else
            root._showModalInputUrl(prefix, description, editor.cursorPosition)
    }

    function _showModalInputUrl(prefix, description, caret) {
        urlSheet.prefix = prefix
        urlSheet.description = description
        urlSheet.caret = caret
        urlSheet.open()
    }

    function onUrlSubmitted(url) {
        if (url.length === 0) {
            urlNotice.show("Please input url")
            return
        }
        const caret = urlSheet.caret
        root.applyMarkersAt(MarkdownEditing.linkWithUrl(urlSheet.prefix, urlSheet.description, url), "", caret, caret)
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
        title: Tr.t("edit_summary")

        ToolButton {
            objectName: "saveButton"
            focusPolicy: Qt.NoFocus
            Accessible.role: Accessible.Button
            Accessible.name: Tr.t("save")
            onClicked: root._onSave()
            background: null
            contentItem: AppText {
                text: Tr.t("save")
                style: AppTextStyle.normalBold18
                color: AppColors.accentTeal
                wrapMode: Text.NoWrap
            }
        }
    }

    ScrollView {
        id: editorView
        objectName: "editorView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: toolbar.top
        visible: root.editing

        TextArea {
            id: editor
            objectName: "editor"
            focus: true
            font: AppTextStyle.normalRegular14
            color: AppColors.text
            textFormat: TextEdit.PlainText
            placeholderText: Tr.t("enter_text_here")
            placeholderTextColor: AppColors.hintGrey
            selectedTextColor: AppColors.light ? "white" : "black"
            selectionColor: AppColors.accentTeal
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            persistentSelection: true
            background: null
            leftPadding: 20 * LayoutScale.sx
            rightPadding: 20 * LayoutScale.sx
            topPadding: 8 * LayoutScale.sy
            bottomPadding: 8 * LayoutScale.sy
            Accessible.role: Accessible.EditableText
            Accessible.name: Tr.t("enter_text_here")
            // Ctrl+Z and Ctrl+Shift+Z are the field's own; Ctrl+Y redoes too.
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Y && event.modifiers === Qt.ControlModifier) {
                    editor.redo()
                    event.accepted = true
                }
            }
        }
    }

    Flickable {
        id: preview
        objectName: "preview"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        visible: !root.editing
        contentWidth: width
        contentHeight: Math.max(height, rendered.implicitHeight + 40)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        CommonMarkdownWidget {
            id: rendered
            x: 20
            y: 20
            width: preview.width - 40
            note: ({ summary: editor.text })
        }
        // The whole preview, rendered text included, goes back to editing.
        TapHandler {
            objectName: "previewTap"
            onTapped: root.toggleFocus()
        }
    }

    CommonMarkdownToolbar {
        id: toolbar
        objectName: "markdownToolbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.editing
        height: root.editing ? 45 : 0
        onPreviewRequested: root.toggleFocus()
        onMarkersRequested: (left, right) => root.applyMarkers(left, right)
        onSingleLineRequested: root.selectSingleLine()
        onClearRequested: root.replaceAll("")
        onResetRequested: root.replaceAll(root.openingText)
        onLinkRequested: (prefix, descriptionKey) => root.insertLink(prefix, descriptionKey)
    }

    UrlInputSheet {
        id: urlSheet
        anchors.fill: parent
        onSubmitted: (url) => root.onUrlSubmitted(url)
        onClosed: if (root.editing) editor.forceActiveFocus()
    }

    EditorNotice {
        id: urlNotice
        objectName: "urlNotice"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
    }
}
