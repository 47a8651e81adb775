import QtQuick
import Voxaly
import Voxaly.Notes

// The copy button: the text to the clipboard, then "Copied!" for a second.
IconButton {
    id: root
    /// The text to copy, as it reads now.
    property string copyText
    property bool isCopied: false
    objectName: "copyButton"
    tip: root.isCopied ? "Copied!" : "Copy"
    iconSource: root.isCopied ? "assets/images/ui/check-check.svg" : "assets/images/content_copy.svg"
    iconColor: root.isCopied ? AppColors.accentTeal : AppColors.text
    onClicked: {
        if (NoteActions.copyText(root.copyText)) {
            root.isCopied = true
            copiedTimer.restart()
        }
    }
    Timer {
        id: copiedTimer
        interval: 1000
        onTriggered: root.isCopied = false
    }
}
