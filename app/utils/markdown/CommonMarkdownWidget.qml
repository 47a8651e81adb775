import QtQuick
import Voxaly

// A note's Markdown, read-only: its summary, else its title, else "Unknown". It takes the full
// width and the height of its content; the caller scrolls.
Item {
    id: root
    objectName: "CommonMarkdownWidget"
    property var note: ({})
    readonly property string shownText: {
        const n = root.note || {}
        const text = n.summary !== undefined && n.summary !== null ? n.summary
                   : (n.title !== undefined && n.title !== null ? n.title : "Unknown")
        return String(text).trim()
    }
    implicitWidth: parent ? parent.width : 400
    implicitHeight: column.implicitHeight

    function _onTapLink(text, href, title) {
        if (!href)
            return
        CommonMethod.openMarkdownLink(href)
    }

    Column {
        id: column
        width: root.width
        spacing: 8
        Repeater {
            model: MarkdownModel {
                text: root.shownText
            }
            // qmllint disable unqualified
            delegate: MarkdownBlock {
                width: column.width
                windowWidth: root.Window.width > 0 ? root.Window.width : 800
                onLinkTapped: (href) => root._onTapLink("", href, "")
            }
        }
    }
}
