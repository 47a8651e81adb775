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
    implicitHeight: blocks.contentHeight

    // A long summary has thousands of blocks: only those in the caller's window are built.
    // The nearest Flickable up the tree is that window; without one every block shows.
    readonly property Flickable scroller: {
        for (let p = root.parent; p; p = p.parent) {
            const f = p as Flickable
            if (f)
                return f
        }
        return null
    }
    // Where this view starts in the scroller's content; reading each y keeps it current.
    readonly property real topInScroller: {
        const f = root.scroller
        if (!f)
            return 0
        let y = 0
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
            const to = f ? Math.max(from, f.contentY + f.height - root.topInScroller) : blocks.contentHeight
            blocks.y = from
            blocks.height = to - from
            // The ListView keeps rows above the built ones at an estimated place, originY, and
            // goes back to its start when its model is reset.
            blocks.contentY = blocks.originY + from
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

    function _onTapLink(text, href, title) {
        if (!href)
            return
        CommonMethod.openMarkdownLink(href)
    }

    ListView {
        id: blocks
        width: root.width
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
