import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly

// The settings section: who is signed in, the web profile settings, shortcuts and sign-out.
Item {
    id: root
    objectName: "SettingScreen"
    readonly property var settings: Controllers.settings
    readonly property bool light: Controllers.theme.isLightTheme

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
            }
        }
    }
}
