import QtQuick
import Voxaly

// A note's Markdown, read-only. It takes the height of its content; the caller scrolls.
Item {
    id: root
    objectName: "CommonMarkdownWidget"
    /// The note shown: its summary, else its title, else "Unknown".
    property var note: ({})
    readonly property string shownText: {
        const n = root.note || {}
        const text = n.summary !== undefined && n.summary !== null ? n.summary
                   : (n.title !== undefined && n.title !== null ? n.title : "Unknown")
        return String(text).trim()
    }
    implicitWidth: parent ? parent.width : 400
    implicitHeight: body.implicitHeight

    AppText {
        id: body
        width: root.width
        text: root.shownText
        style: AppTextStyle.normalRegular14
    }
}
