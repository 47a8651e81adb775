import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Notes
import Voxaly.Recording
import Voxaly.Shell

// The settings section: who is signed in, the web profile settings, the theme, the language, the
// microphone, shortcuts and sign-out; then export, backup and the recordings folder; at the
// bottom, starting at login and Quit, which a desktop without a tray offers nowhere else.
Item {
    id: root
    objectName: "SettingScreen"
    readonly property var settings: SettingsController
    readonly property bool light: ThemeController.isLightTheme

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        CommonAppBar {
            Layout.fillWidth: true
            title: Tr.t("Settings")
            backAction: function() { HomeSection.setSelectedIndex(0) }
            Row {
                spacing: 4
                SettingIconButton {
                    objectName: "shortcutsButton"
                    iconSource: "assets/images/keyboard_alt.svg"
                    tip: "Shortcuts"
                    // Shown once its screen exists; until then it would lead nowhere.
                    visible: Navigator.hasScreen("ShortcutsScreen")
                    onClicked: Navigator.push("ShortcutsScreen")
                }
                SettingIconButton {
                    objectName: "signOutButton"
                    iconSource: "assets/images/sign_out.svg"
                    tip: "Logout"
                    onClicked: root.settings.logout()
                }
            }
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: Math.max(height, column.implicitHeight + 32 * LayoutScale.sy)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                width: Math.min(flick.width - 48 * LayoutScale.sx, 480 * LayoutScale.sx)
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(16 * LayoutScale.sy, (flick.height - implicitHeight) / 2)
                spacing: 16 * LayoutScale.sy

                Rectangle {
                    id: avatar
                    objectName: "avatar"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 108 * LayoutScale.sx
                    Layout.preferredHeight: 108 * LayoutScale.sx
                    radius: width / 2
                    color: root.light ? "#E5E5E5" : "#404040"
                    // The controller goes before this view when the user signs out.
                    readonly property bool hasPicture: !!root.settings && root.settings.userPicUrl.length > 0

                    NetworkImageWidget {
                        objectName: "avatarImage"
                        anchors.fill: parent
                        visible: avatar.hasPicture
                        radius: width / 2
                        imageUrl: avatar.hasPicture ? root.settings.userPicUrl : ""
                    }
                    SvgIcon {
                        objectName: "avatarPlaceholder"
                        anchors.centerIn: parent
                        visible: !avatar.hasPicture
                        width: parent.width * 0.5
                        height: width
                        source: "assets/images/ui/user.svg"
                        color: AppColors.secondaryText
                    }
                }

                AppText {
                    objectName: "userName"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    style: AppTextStyle.normalSemiBold20
                    text: root.settings && root.settings.userName.length > 0 ? root.settings.userName : "Unknown"
                }
                AppText {
                    objectName: "userEmail"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    style: AppTextStyle.normalRegular16
                    text: root.settings && root.settings.userEmail.length > 0 ? root.settings.userEmail : "-"
                }
                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    style: AppTextStyle.normalRegular12
                    color: AppColors.hintGrey
                    text: "In order to change Summary Langugage and Models please visit your Profile Settings on web"
                }
                OutlineTextButton {
                    objectName: "profileSettingsButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: Math.min(column.width, 260 * LayoutScale.sx)
                    text: Tr.t("Profile Settings")
                    onClicked: root.settings.openProfileSettings()
                }

                // The appearance and the language: the desktop's unless the user chooses.
                SettingChoiceRow {
                    objectName: "themeChoice"
                    label: Tr.t("theme")
                    options: [
                        { value: "system", text: Tr.t("follow_system") },
                        { value: "light", text: Tr.t("theme_light") },
                        { value: "dark", text: Tr.t("theme_dark") }
                    ]
                    current: ThemeController.themeMode
                    onChosen: (value) => ThemeController.chooseThemeMode(value)
                }
                SettingChoiceRow {
                    objectName: "languageChoice"
                    label: Tr.t("language")
                    // Each language in its own name, whatever the language in use.
                    options: ThemeController.languageOptions(Tr.t("follow_system"))
                    current: ThemeController.languageChoice
                    onChosen: (value) => ThemeController.chooseLanguage(value)
                }

                MicrophoneSetting {
                    id: microphone
                }
                // The label sits with its field, apart from the button above.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8 * LayoutScale.sy
                    spacing: 8 * LayoutScale.sy
                    AppText {
                        Layout.fillWidth: true
                        style: AppTextStyle.normalSemiBold16
                        lineHeight: 1
                        text: Tr.t("microphone")
                    }
                    ComboBox {
                        id: microphoneChoice
                        objectName: "microphoneChoice"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 44 * LayoutScale.sy
                        model: microphone.inputs
                        textRole: "name"
                        currentIndex: microphone.chosenRow
                        displayText: currentIndex <= 0 ? Tr.t("system_default_microphone") : currentText
                        Accessible.name: Tr.t("microphone") + ": " + displayText
                        onActivated: (index) => {
                            microphone.choose(index)
                            currentIndex = Qt.binding(() => microphone.chosenRow)
                        }
                        leftPadding: 12
                        rightPadding: 36
                        background: Rectangle {
                            radius: 8
                            color: "transparent"
                            border.width: 1
                            border.color: microphoneChoice.activeFocus || microphoneChoice.popup.visible
                                          ? AppColors.text : AppColors.borderGrey
                        }
                        contentItem: AppText {
                            style: AppTextStyle.normalRegular14
                            lineHeight: 1
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                            text: microphoneChoice.displayText
                        }
                        indicator: SvgIcon {
                            x: microphoneChoice.width - width - 12
                            y: (microphoneChoice.height - height) / 2
                            width: 18
                            height: 18
                            source: "assets/images/arrow_down.svg"
                            color: AppColors.secondaryText
                        }
                        delegate: ItemDelegate {
                            id: input
                            required property int index
                            required property string name
                            required property bool isDefault
                            objectName: "microphoneEntry"
                            width: ListView.view ? ListView.view.width : microphoneChoice.width // qmllint disable unqualified
                            height: 40
                            highlighted: microphoneChoice.highlightedIndex === input.index // qmllint disable unqualified
                            text: input.isDefault ? Tr.t("system_default_microphone") : input.name
                            Accessible.name: text
                            leftPadding: 10
                            rightPadding: 10
                            background: Rectangle {
                                radius: 6
                                color: input.highlighted || input.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
                            }
                            contentItem: RowLayout {
                                spacing: 8
                                AppText {
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignVCenter
                                    style: AppTextStyle.normalRegular14
                                    lineHeight: 1
                                    wrapMode: Text.NoWrap
                                    elide: Text.ElideRight
                                    text: input.text
                                }
                                // The input recordings use now.
                                SvgIcon {
                                    Layout.alignment: Qt.AlignVCenter
                                    Layout.preferredWidth: 16
                                    Layout.preferredHeight: 16
                                    visible: microphoneChoice.currentIndex === input.index // qmllint disable unqualified
                                    source: "assets/images/ui/check.svg"
                                    color: AppColors.text
                                }
                            }
                        }
                        popup: Popup {
                            objectName: "microphonePopup"
                            y: microphoneChoice.height + 4
                            // Kept inside the window: near its bottom the list opens above.
                            margins: 8
                            width: microphoneChoice.width
                            implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 280)
                            padding: 4
                            contentItem: ListView {
                                clip: true
                                implicitHeight: contentHeight
                                boundsBehavior: Flickable.StopAtBounds
                                model: microphoneChoice.popup.visible ? microphoneChoice.delegateModel : null
                                currentIndex: microphoneChoice.highlightedIndex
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

                // The notes taken out and brought back, and the audio kept on this computer.
                TakeOutSetting {
                    id: takeOut
                }
                ColumnLayout {
                    objectName: "takeOutRows"
                    Layout.fillWidth: true
                    Layout.topMargin: 8 * LayoutScale.sy
                    spacing: 8 * LayoutScale.sy
                    AppText {
                        Layout.fillWidth: true
                        style: AppTextStyle.normalSemiBold16
                        lineHeight: 1
                        text: Tr.t("Your notes")
                    }
                    SettingActionRow {
                        objectName: "exportAllButton"
                        Layout.fillWidth: true
                        enabled: !TakeOutController.busy
                        text: Tr.t("Export all notes…")
                        onClicked: takeOut.exportAll()
                    }
                    SettingActionRow {
                        objectName: "backUpButton"
                        Layout.fillWidth: true
                        enabled: !TakeOutController.busy
                        text: Tr.t("Back up…")
                        onClicked: takeOut.backUp()
                    }
                    SettingActionRow {
                        objectName: "restoreButton"
                        Layout.fillWidth: true
                        enabled: !TakeOutController.busy
                        text: Tr.t("Restore…")
                        onClicked: takeOut.restore()
                    }
                }
                ColumnLayout {
                    objectName: "recordingsRows"
                    Layout.fillWidth: true
                    Layout.topMargin: 8 * LayoutScale.sy
                    spacing: 8 * LayoutScale.sy
                    Component.onCompleted: RecordingsHousekeeping.refresh()
                    AppText {
                        Layout.fillWidth: true
                        style: AppTextStyle.normalSemiBold16
                        lineHeight: 1
                        text: Tr.t("Recordings")
                    }
                    AppText {
                        objectName: "recordingsFolderText"
                        Layout.fillWidth: true
                        style: AppTextStyle.normalRegular12
                        color: AppColors.secondaryText
                        wrapMode: Text.WrapAnywhere
                        text: RecordingsHousekeeping.folder + "\n" + Tr.t("Size") + ": " + RecordingsHousekeeping.sizeLabel
                        Accessible.role: Accessible.StaticText
                        Accessible.name: RecordingsHousekeeping.folder + " · " + RecordingsHousekeeping.sizeLabel
                    }
                    SettingActionRow {
                        objectName: "openRecordingsButton"
                        Layout.fillWidth: true
                        text: Tr.t("Open recordings folder")
                        onClicked: takeOut.openRecordingsFolder()
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        AppText {
                            Layout.fillWidth: true
                            style: AppTextStyle.normalRegular14
                            lineHeight: 1
                            text: Tr.t("Audio of notes older than")
                            Accessible.ignored: true
                        }
                        SpinBox {
                            id: olderThan
                            objectName: "olderThanDays"
                            from: 1
                            to: 3650
                            value: 30
                            editable: true
                            Layout.preferredHeight: 36 * LayoutScale.sy
                            Layout.preferredWidth: 120
                            Accessible.name: Tr.t("Audio of notes older than") + " " + value + " " + Tr.t("days")
                        }
                        AppText {
                            style: AppTextStyle.normalRegular14
                            lineHeight: 1
                            text: Tr.t("days")
                            Accessible.ignored: true
                        }
                    }
                    SettingActionRow {
                        objectName: "removeOldAudioButton"
                        Layout.fillWidth: true
                        text: Tr.t("Remove old audio")
                        labelColor: AppColors.accentRed
                        Accessible.name: Tr.t("Remove the audio of notes older than") + " " + olderThan.value + " " + Tr.t("days")
                        onClicked: RecordingsHousekeeping.askToRemove(olderThan.value)
                    }
                }

                // How the app runs on this computer; kept last, below every account setting.
                StartAtLoginSetting {
                    id: startAtLogin
                }
                ColumnLayout {
                    objectName: "appRows"
                    Layout.fillWidth: true
                    Layout.topMargin: 8 * LayoutScale.sy
                    spacing: 8 * LayoutScale.sy
                    SettingSwitchRow {
                        id: startAtLoginSwitch
                        objectName: "startAtLoginSwitch"
                        Layout.fillWidth: true
                        text: Tr.t("Start at login")
                        checked: startAtLogin.startsAtLogin
                        // The press moves the switch at once; once the file has changed (or
                        // not), it follows the file again.
                        onToggled: startAtLogin.setStartsAtLogin(checked)
                        Connections {
                            target: startAtLogin
                            function onSettled() {
                                startAtLoginSwitch.checked = Qt.binding(() => startAtLogin.startsAtLogin)
                            }
                        }
                    }
                    SettingActionRow {
                        objectName: "quitButton"
                        Layout.fillWidth: true
                        text: Tr.t("Quit")
                        keys: "Ctrl+Q"
                        labelColor: AppColors.accentRed
                        onClicked: VoxalyDesktopApp.quit()
                    }
                }
            }
        }
    }
}
