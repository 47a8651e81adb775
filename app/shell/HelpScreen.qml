import QtQuick
import QtQuick.Layouts
import Voxaly
import Voxaly.Shell

// The help section: a short text and the website's contact link.
Item {
    id: root
    objectName: "HelpScreen"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        CommonAppBar {
            Layout.fillWidth: true
            title: Tr.t("Help")
            backAction: function() { HomeSection.setSelectedIndex(0) }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ColumnLayout {
                anchors.centerIn: parent
                width: parent.width - 48 * LayoutScale.sx
                spacing: 12 * LayoutScale.sy
                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    style: AppTextStyle.normalBold20
                    color: AppColors.accentRed
                    text: Tr.t("Need Help?")
                }
                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    style: AppTextStyle.normalRegular14
                    color: "grey"
                    text: Tr.t("Welcome to Voxaly Help Center. Here you can find answers to common questions and learn how to use the app effectively.")
                }
                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    style: AppTextStyle.normalRegular14
                    color: "grey"
                    text: Tr.t("Visit our website for more:")
                }
                AppText {
                    id: link
                    objectName: "helpLink"
                    Layout.alignment: Qt.AlignHCenter
                    style: AppTextStyle.normalBold16
                    color: AppColors.accentRed
                    font.underline: true
                    text: AppSettings.websiteUrl + "/"
                    MouseArea {
                        id: linkArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: CommonMethod.openUrl(AppSettings.websiteUrl + "/contact-us")
                    }
                    ToolTipLabel {
                        shown: linkArea.containsMouse
                        text: "Go to website"
                    }
                }
            }
        }
    }
}
