import QtQuick
import QtQuick.Layouts
import Voxaly
import Voxaly.Markdown
import Voxaly.Notes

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

    // The pane's copy is read back from storage before a view takes it: the checklist reads
    // its note once.
    Loader {
        id: summaryView
        objectName: "summaryView"
        Layout.fillWidth: true
        Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
        active: root.backend.summaryLoaded
        sourceComponent: CommonMethod.isCheckBox(root.backend.summary) ? checklistView : markdownView
    }

    // qmllint disable unqualified
    Component {
        id: markdownView
        CommonMarkdownWidget {
            note: root.backend.paneNote
        }
    }

    Component {
        id: checklistView
        CheckboxMarkdownWidget {
            note: root.backend.paneNote
            onSummaryStored: (summary) => root.backend.takeStoredSummary(summary)
        }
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
        IconButton {
            objectName: "editSummaryButton"
            tip: "Edit"
            iconSource: "assets/images/ui/pencil.svg"
            iconColor: AppColors.accentTeal
            // A checklist is edited through its boxes.
            enabled: !CommonMethod.isCheckBox(root.backend.summary)
            opacity: enabled ? 1 : 0.4
            onClicked: root.backend.edit()
        }
    }
}
