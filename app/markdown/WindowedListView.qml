import QtQuick
import Voxaly.Markdown

// A list as tall as all its rows that builds only the rows in its caller's window: the nearest
// Flickable up the tree. Without one every row is built. Long summaries have thousands of
// blocks or lines; this keeps their first frame and a change of one row cheap.
Item {
    id: root
    property alias model: list.model
    property alias delegate: list.delegate
    property alias spacing: list.spacing
    readonly property alias count: list.count
    implicitHeight: list.contentHeight

    readonly property Flickable scroller: {
        for (let p = root.parent; p; p = p.parent) {
            const f = p as Flickable
            if (f)
                return f
        }
        return null
    }
    // Where this list starts in the scroller's content; reading each y keeps it current.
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

    // Puts the list where the window is, in this item's coordinates. It is done here, not in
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
            const to = f ? Math.max(from, f.contentY + f.height - root.topInScroller) : list.contentHeight
            list.y = from
            list.height = to - from
            // The ListView keeps rows above the built ones at an estimated place, originY, and
            // goes back to its start when its model is reset.
            list.contentY = list.originY + from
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

    ListView {
        id: list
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
    }
}
