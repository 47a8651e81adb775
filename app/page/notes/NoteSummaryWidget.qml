import QtQuick
import QtQuick.Layouts
import Voxaly

// The summary pane: date line, format badge, the summary, then copy, delete and edit. It shows
// the note as read back from storage.
ColumnLayout {
    id: root
    objectName: "NoteSummaryWidget"
    required property NoteDetailBackend backend
    spacing: 10 * LayoutScale.sy

    NoteDateLine {
        Layout.fillWidth: true
        text: root.backend.summaryDateText
    }

    Rectangle {
        objectName: "formatBadge"
        Layout.maximumWidth: root.width
        implicitWidth: badge.implicitWidth + 20 * LayoutScale.sx
        implicitHeight: badge.implicitHeight + 10 * LayoutScale.sy
        radius: 8 * LayoutScale.sx
        color: "transparent"
        border.width: 1
        border.color: AppColors.borderGrey
        visible: root.backend.formatTitle.length > 0 || root.backend.formatIcon.length > 0
        RowLayout {
            id: badge
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 20 * LayoutScale.sx)
            spacing: 6 * LayoutScale.sx
            SvgDisplayWidget {
                text: root.backend.formatIcon
            }
            AppText {
                objectName: "formatTitle"
                Layout.fillWidth: true
                text: root.backend.formatTitle
                style: AppTextStyle.normalSemiBold14
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
        }
    }

    TextEdit {
        objectName: "summaryText"
        Layout.fillWidth: true
        text: root.backend.summary
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        color: AppColors.text
        selectionColor: AppColors.accentTeal
        font: AppTextStyle.normalRegular16
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    CommonDividerWidget {
        Layout.fillWidth: true
        Layout.leftMargin: -20 * LayoutScale.sx
        Layout.rightMargin: -20 * LayoutScale.sx
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 4 * LayoutScale.sx
        CopyTextWidget {
            copyText: root.backend.summary
        }
        DeleteTextWidget {
            noteId: root.backend.noteId
        }
        Item { Layout.fillWidth: true }
    }
}
