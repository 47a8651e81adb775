import QtQuick
import QtQuick.Controls.Basic
import Voxaly
import Voxaly.Markdown

// The formatting toolbar under the editor. It says what the user asked for; the editor does it.
// The heading and task-list groups open a strip that stays open until its close button.
Rectangle {
    id: root
    property bool headingOpen: false
    property bool taskOpen: false
    readonly property real iconSize: 20

    signal previewRequested()
    signal markersRequested(string left, string right)
    signal singleLineRequested()
    signal clearRequested()
    signal resetRequested()
    signal linkRequested(string prefix, string descriptionKey)

    implicitHeight: 45
    color: AppColors.surface

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: AppColors.dividerGrey
    }

    Flickable {
        id: scroller
        objectName: "toolbarScroller"
        anchors.fill: parent
        anchors.topMargin: 1
        contentWidth: row.implicitWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: ScrollBar { height: 4 }

        Row {
            id: row
            height: scroller.height
            leftPadding: 4
            rightPadding: 4
            spacing: 0

            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/eye.svg"
                tip: Tr.t("show_hide_markdown_preview")
                onClicked: root.previewRequested()
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/bold.svg"
                tip: Tr.t("make_text_bold")
                onClicked: root.markersRequested("**", "**")
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/italic.svg"
                tip: Tr.t("make_text_italic")
                onClicked: root.markersRequested("_", "_")
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/strikethrough.svg"
                tip: Tr.t("strikethrough")
                onClicked: root.markersRequested("~~", "~~")
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/heading.svg"
                iconColor: root.headingOpen ? AppColors.accentTeal : AppColors.text
                tip: Tr.t("insert_heading")
                onClicked: root.headingOpen = true
            }
            ToolbarStrip {
                objectName: "headingStrip"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.headingOpen
                closeName: "headingClose"
                onCloseRequested: root.headingOpen = false

                Repeater {
                    model: 4
                    delegate: ToolbarLabelButton {
                        required property int index
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        label: "H" + (index + 1)
                        tip: Tr.t("insert_heading_" + (index + 1))
                        onClicked: root.markersRequested("#".repeat(index + 1) + " ", "") // qmllint disable unqualified
                    }
                }
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/list.svg"
                tip: Tr.t("unordered_list")
                onClicked: root.markersRequested("* ", "")
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/list-todo.svg"
                iconColor: root.taskOpen ? AppColors.accentTeal : AppColors.text
                // No tooltip of its own; screen readers still need a name.
                tip: ""
                Accessible.name: "Task list"
                onClicked: root.taskOpen = true
            }
            ToolbarStrip {
                objectName: "taskStrip"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.taskOpen
                closeName: "taskClose"
                onCloseRequested: root.taskOpen = false

                IconButton {
                    anchors.verticalCenter: parent.verticalCenter
                    iconSize: root.iconSize
                    iconSource: "assets/images/ui/square-check.svg"
                    tip: Tr.t("checked_checkbox")
                    onClicked: root.markersRequested("- [x] ", "")
                }
                IconButton {
                    anchors.verticalCenter: parent.verticalCenter
                    iconSize: root.iconSize
                    iconSource: "assets/images/ui/square.svg"
                    tip: Tr.t("unchecked_checkbox")
                    onClicked: root.markersRequested("- [ ] ", "")
                }
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/text-quote.svg"
                tip: Tr.t("blockquote")
                onClicked: root.markersRequested("> ", "")
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/minus.svg"
                tip: Tr.t("add_line")
                onClicked: root.markersRequested("\n___\n", "")
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/code.svg"
                tip: Tr.t("code_syntax_font")
                onClicked: root.markersRequested("`", "`")
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/text-select.svg"
                tip: Tr.t("select_single_line")
                onClicked: root.singleLineRequested()
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/delete.svg"
                tip: Tr.t("clear_text_field")
                onClicked: root.clearRequested()
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/undo-2.svg"
                tip: Tr.t("reset_text_field")
                onClicked: root.resetRequested()
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/link.svg"
                tip: Tr.t("add_hyperlink")
                onClicked: root.linkRequested("[", "enter_link_description")
            }
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                iconSize: root.iconSize
                iconSource: "assets/images/ui/image.svg"
                tip: Tr.t("add_image")
                onClicked: root.linkRequested("![", "enter_image_description")
            }
        }
    }
}
