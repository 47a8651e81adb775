import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Notes

// The format picker: search field, the catalogue by category, and "Generate", which sends
// the note's text through the chosen format. Opening it shows the whole catalogue again.
FocusScope {
    id: root
    objectName: "setFormatDialogContent"
    // The note in its JSON form (_id, text, summary, title).
    property var note: ({})
    // The tallest the content may be: 70 % of the window height.
    property real maxHeight: 392
    readonly property SettingsController settings: SettingsController
    readonly property bool loading: root.settings.isLoading

    // The dialog is done: Generate has sent the text.
    signal closeRequested()

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    FormatPickerModel {
        id: formats
        settings: root.settings
    }

    Component.onCompleted: root.settings.searchSecureList("")

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12

        TextFormFieldWidget {
            id: search
            objectName: "searchField"
            Layout.fillWidth: true
            maxLines: 1
            hintText: Tr.t("search_format_or_category")
            svgIcon: "assets/images/search.svg"
            onChange: (text) => root.settings.searchFormatFunction(text)
        }

        Item {
            id: listArea
            objectName: "formatListArea"
            Layout.fillWidth: true
            readonly property real available: Math.max(88, root.maxHeight - search.implicitHeight - generate.implicitHeight - 2 * column.spacing)
            readonly property real wanted: root.loading ? shimmer.implicitHeight
                                           : formats.count === 0 ? 120
                                           : list.contentHeight
            Layout.preferredHeight: Math.min(wanted, available)
            clip: true

            ShimmerSecureList {
                id: shimmer
                width: parent.width
                visible: root.loading
            }

            AppText {
                objectName: "noFormatsText"
                anchors.centerIn: parent
                visible: !root.loading && formats.count === 0
                style: AppTextStyle.normalRegular14
                color: AppColors.secondaryText
                text: "No formats found"
            }

            ListView {
                id: list
                objectName: "formatList"
                anchors.fill: parent
                visible: !root.loading && formats.count > 0
                model: formats
                boundsBehavior: Flickable.StopAtBounds
                // A few rows beyond the edges, not the whole catalogue.
                cacheBuffer: 200
                reuseItems: true
                ScrollBar.vertical: ScrollBar {
                    objectName: "formatScrollBar"
                }
                delegate: Item {
                    id: row
                    required property int index
                    required property bool isHeading
                    required property string title
                    required property string icon
                    required property bool selected
                    objectName: isHeading ? "formatHeading" : "formatRow"
                    width: ListView.view.width
                    height: isHeading ? 34 : 44

                    Accessible.role: isHeading ? Accessible.StaticText : Accessible.RadioButton
                    Accessible.name: title
                    Accessible.checkable: !row.isHeading
                    Accessible.checked: row.selected
                    // The 6.4 linter cannot tell that the ids of this file reach into its delegates.
                    Accessible.onPressAction: formats.toggle(row.index) // qmllint disable unqualified

                    AppText {
                        objectName: "headingText"
                        visible: row.isHeading
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 4
                        style: AppTextStyle.normalBold12
                        color: AppColors.secondaryText
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                        text: row.isHeading ? row.title : ""
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        visible: !row.isHeading && hover.containsMouse
                        color: Qt.rgba(0.5, 0.5, 0.5, 0.12)
                    }

                    RowLayout {
                        visible: !row.isHeading
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        anchors.rightMargin: 4
                        spacing: 12
                        // A slot of one width, so that titles line up whatever the icon.
                        Item {
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            Layout.alignment: Qt.AlignVCenter
                            SvgDisplayWidget {
                                objectName: "formatIcon"
                                anchors.centerIn: parent
                                text: row.isHeading ? "" : row.icon
                            }
                        }
                        AppText {
                            objectName: "formatTitle"
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            style: AppTextStyle.normalRegular14
                            // One line, centred on the icon and the ring.
                            lineHeight: 1
                            elide: Text.ElideRight
                            wrapMode: Text.NoWrap
                            text: row.isHeading ? "" : row.title
                        }
                        Rectangle {
                            objectName: "formatRing"
                            Layout.preferredWidth: 22
                            Layout.preferredHeight: 22
                            Layout.alignment: Qt.AlignVCenter
                            radius: 11
                            color: "transparent"
                            border.width: row.selected ? 8 : 4
                            border.color: row.selected ? AppColors.accentRed : AppColors.borderGrey
                        }
                    }

                    MouseArea {
                        id: hover
                        anchors.fill: parent
                        enabled: !row.isHeading
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: formats.toggle(row.index) // qmllint disable unqualified
                    }
                }
            }
        }

        PrimaryTextButton {
            id: generate
            objectName: "generateButton"
            Layout.fillWidth: true
            text: Tr.t("Generate")
            onClicked: {
                if (FormatPicker.generate(root.note))
                    root.closeRequested()
            }
        }
    }
}
