import QtQuick
import Voxaly
import Voxaly.Markdown

// A note's Markdown, read-only: its summary, else its title, else "Unknown". It takes the full
// width and the height of its content; the caller scrolls.
Item {
    id: root
    objectName: "CommonMarkdownWidget"
    property var note: ({})
    readonly property string shownText: CommonMethod.markdownTextOf(root.note)
    implicitWidth: parent ? parent.width : 400
    implicitHeight: blocks.implicitHeight

    function _onTapLink(text, href, title) {
        if (!href)
            return
        CommonMethod.openMarkdownLink(href)
    }

    WindowedListView {
        id: blocks
        width: root.width
        spacing: 8
        model: MarkdownModel {
            text: root.shownText
        }
        // qmllint disable unqualified
        delegate: MarkdownBlock {
            width: blocks.width
            windowWidth: root.Window.width > 0 ? root.Window.width : 800
            onLinkTapped: (href) => root._onTapLink("", href, "")
        }
    }
}
