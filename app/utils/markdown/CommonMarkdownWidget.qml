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
    // The window in the view's own coordinates. It may reach past the content: the content's
    // height depends on what is built, which depends on the window.
    readonly property real shownFrom: root.scroller ? Math.max(0, root.scroller.contentY - root.topInScroller) : 0
    readonly property real shownTo: root.scroller
        ? Math.max(root.shownFrom, root.scroller.contentY + root.scroller.height - root.topInScroller)
        : blocks.contentHeight

    function _onTapLink(text, href, title) {
        if (!href)
            return
        CommonMethod.openMarkdownLink(href)
    }

    ListView {
        id: blocks
        y: root.shownFrom
        width: root.width
        height: root.shownTo - root.shownFrom
        // The ListView keeps rows above the built ones at an estimated place, originY, and goes
        // back to its start when its model is reset: it is put back where the window is.
        function follow() {
            const wanted = originY + root.shownFrom
            if (contentY !== wanted)
                contentY = wanted
        }
        onOriginYChanged: follow()
        onContentYChanged: refollow.restart()
        Timer {
            id: refollow
            interval: 0
            onTriggered: blocks.follow()
        }
        onCountChanged: follow()
        Component.onCompleted: follow()
        Connections {
            target: root
            function onShownFromChanged() { blocks.follow() }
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
