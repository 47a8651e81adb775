import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Shortcuts

// The global shortcuts: the fixed record and stop keys, and a format for each of the ten
// summary slots. Choices live in memory until "Save Changes".
Item {
    id: root
    objectName: "ShortcutsScreen"
    property int routeId
    property var args

    ShortcutsScreenState {
        id: screenState
    }
    // After the first frame: the catalogue, then the stored list again.
    Timer {
        interval: 0
        running: true
        onTriggered: screenState.firstFrameDrawn()
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.pageBackground
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20 * LayoutScale.sx
        anchors.rightMargin: 20 * LayoutScale.sx
        anchors.topMargin: 12 * LayoutScale.sy
        anchors.bottomMargin: 20 * LayoutScale.sy
        spacing: 12 * LayoutScale.sy

        RowLayout {
            Layout.fillWidth: true
            AppText {
                objectName: "defaultsHeading"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                style: AppTextStyle.normalBold20
                lineHeight: 1
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                text: "Defaults"
            }
            IconButton {
                objectName: "closeButton"
                iconSource: "assets/images/ui/x.svg"
                iconSize: 22
                tip: "Back"
                Accessible.role: Accessible.Button
                onClicked: screenState.leave()
            }
        }

        Repeater {
            model: screenState.defaultBindings
            delegate: RowLayout {
                id: defaultRow
                required property var modelData
                objectName: "defaultBinding"
                Layout.fillWidth: true
                spacing: 12
                AppText {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    style: AppTextStyle.normalRegular16
                    lineHeight: 1
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    text: defaultRow.modelData.action
                }
                Rectangle {
                    objectName: "keyBox"
                    implicitWidth: keys.implicitWidth + 16
                    implicitHeight: keys.implicitHeight + 8
                    radius: 6
                    color: "transparent"
                    border.width: 1
                    border.color: AppColors.borderGrey
                    AppText {
                        id: keys
                        anchors.centerIn: parent
                        style: AppTextStyle.normalSemiBold14
                        lineHeight: 1
                        wrapMode: Text.NoWrap
                        text: defaultRow.modelData.label
                    }
                }
            }
        }

        AppText {
            objectName: "summaryFormatsHeading"
            Layout.fillWidth: true
            Layout.topMargin: 8 * LayoutScale.sy
            style: AppTextStyle.normalBold18
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            text: "Summary Formats"
        }

        ListView {
            id: slotList
            objectName: "slotList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8 * LayoutScale.sy
            boundsBehavior: Flickable.StopAtBounds
            model: screenState.summarySlots
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: slotRow
                required property string slotId
                required property string label
                required property int formatRow
                required property string formatTitle
                required property string formatIcon
                readonly property bool showsFormat: formatRow >= 0
                objectName: "slotRow"
                width: ListView.view.width
                height: 44

                RowLayout {
                    anchors.fill: parent
                    anchors.rightMargin: 8
                    spacing: 12
                    AppText {
                        objectName: "slotLabel"
                        Layout.fillWidth: true
                        style: AppTextStyle.normalSemiBold16
                        lineHeight: 1
                        wrapMode: Text.NoWrap
                        // The slots differ only in their last key: that part stays in view.
                        elide: Text.ElideLeft
                        maximumLineCount: 1
                        text: slotRow.label
                    }

                    ComboBox {
                        id: combo
                        objectName: "formatDropDown"
                        Layout.preferredWidth: Math.min(230, slotRow.width * 0.55)
                        Layout.preferredHeight: 40
                        // The 6.4 linter cannot tell that the ids of this file reach into its delegates.
                        model: screenState.formats // qmllint disable unqualified
                        textRole: "title"
                        valueRole: "formatId"
                        currentIndex: slotRow.formatRow
                        displayText: slotRow.showsFormat ? slotRow.formatTitle : "Select Format"
                        Accessible.name: displayText
                        Accessible.description: "Summary format for " + slotRow.label
                        onActivated: (index) => {
                            screenState.choose(slotRow.slotId, index) // qmllint disable unqualified
                            // What is shown is the slot's format, also after a refusal.
                            currentIndex = Qt.binding(() => slotRow.formatRow)
                        }
                        // Up and down open the list rather than assign format after format.
                        Keys.onUpPressed: (event) => event.accepted = combo.openList()
                        Keys.onDownPressed: (event) => event.accepted = combo.openList()
                        function openList() {
                            if (popup.visible)
                                return false
                            popup.open()
                            return true
                        }

                        leftPadding: 12
                        rightPadding: 36
                        background: Rectangle {
                            radius: 8
                            color: "transparent"
                            border.width: 1
                            border.color: combo.activeFocus || combo.popup.visible ? AppColors.text : AppColors.borderGrey
                        }
                        contentItem: RowLayout {
                            spacing: 8
                            SvgDisplayWidget {
                                objectName: "shownFormatIcon"
                                Layout.alignment: Qt.AlignVCenter
                                visible: slotRow.showsFormat && slotRow.formatIcon.length > 0
                                text: slotRow.showsFormat ? slotRow.formatIcon : ""
                            }
                            AppText {
                                objectName: "shownFormat"
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                                style: AppTextStyle.normalRegular14
                                lineHeight: 1
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                                color: slotRow.showsFormat ? AppColors.text : AppColors.hintGrey
                                text: combo.displayText
                            }
                        }
                        indicator: SvgIcon {
                            x: combo.width - width - 12
                            y: (combo.height - height) / 2
                            width: 18
                            height: 18
                            source: "assets/images/arrow_down.svg"
                            color: AppColors.secondaryText
                        }

                        delegate: ItemDelegate {
                            id: entry
                            required property int index
                            required property string title
                            required property string iconText
                            required property var holders
                            // Held by a slot other than this one.
                            readonly property bool used: holders.length > (holders.indexOf(slotRow.slotId) >= 0 ? 1 : 0)
                            objectName: "formatEntry"
                            width: ListView.view ? ListView.view.width : combo.width // qmllint disable unqualified
                            height: 40
                            enabled: !used
                            opacity: used ? 0.4 : 1
                            highlighted: combo.highlightedIndex === entry.index // qmllint disable unqualified
                            text: used ? title + " (Used)" : title
                            Accessible.name: text
                            leftPadding: 10
                            rightPadding: 10
                            background: Rectangle {
                                radius: 6
                                color: entry.highlighted || entry.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
                            }
                            contentItem: RowLayout {
                                spacing: 8
                                Item {
                                    Layout.preferredWidth: 24
                                    Layout.preferredHeight: 24
                                    Layout.alignment: Qt.AlignVCenter
                                    SvgDisplayWidget {
                                        objectName: "entryIcon"
                                        anchors.centerIn: parent
                                        text: entry.iconText
                                    }
                                }
                                AppText {
                                    objectName: "entryTitle"
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignVCenter
                                    style: AppTextStyle.normalRegular14
                                    lineHeight: 1
                                    wrapMode: Text.NoWrap
                                    elide: Text.ElideRight
                                    text: entry.title
                                }
                                AppText {
                                    objectName: "usedMark"
                                    visible: entry.used
                                    Layout.alignment: Qt.AlignVCenter
                                    style: AppTextStyle.normalRegular12
                                    lineHeight: 1
                                    wrapMode: Text.NoWrap
                                    color: AppColors.secondaryText
                                    text: "(Used)"
                                }
                            }
                        }

                        popup: Popup {
                            objectName: "formatPopup"
                            y: combo.height + 4
                            width: combo.width
                            implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 280)
                            padding: 4
                            contentItem: ListView {
                                objectName: "formatEntries"
                                clip: true
                                implicitHeight: contentHeight
                                boundsBehavior: Flickable.StopAtBounds
                                model: combo.popup.visible ? combo.delegateModel : null
                                currentIndex: combo.highlightedIndex
                                ScrollIndicator.vertical: ScrollIndicator {}
                            }
                            background: Rectangle {
                                radius: 8
                                color: AppColors.dialogBackground
                                border.width: 1
                                border.color: AppColors.borderGrey
                            }
                        }
                    }
                }
            }
        }

        OutlineTextButton {
            objectName: "saveChangesButton"
            Layout.fillWidth: true
            text: "Save Changes"
            Accessible.name: text
            onClicked: screenState.saveChanges()
        }
    }
}
