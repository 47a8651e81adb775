import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import "../../utils"

// The landing screen of a signed-out user: a welcome and one action, signing in on the web.
Item {
    id: root
    objectName: "LandPage"
    property int routeId
    property var args
    readonly property bool light: Controllers.theme.isLightTheme
    readonly property color darkTint: "#084947"

    LandPageBackend {
        id: backend
        routeId: root.routeId
    }

    BaseBackgroundWidget {
        anchors.fill: parent
    }

    SvgIcon {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 90 * LayoutScale.sx
        height: width
        source: "assets/images/stickers_v10.svg"
        recolor: !root.light
        color: root.darkTint
    }
    SvgIcon {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 24 * LayoutScale.sy
        width: 80 * LayoutScale.sx
        height: width
        source: "assets/images/stickers_v13.svg"
        recolor: !root.light
        color: root.darkTint
    }
    SvgIcon {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 60 * LayoutScale.sx
        height: 160 * LayoutScale.sy
        source: "assets/images/stickers_v12.svg"
        recolor: !root.light
        color: root.darkTint
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 40 * LayoutScale.sy)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 48 * LayoutScale.sx, 420 * LayoutScale.sx)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(20 * LayoutScale.sy, (flick.height - implicitHeight) / 2)
            spacing: 14 * LayoutScale.sy

            Item {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 110 * LayoutScale.sx
                Layout.preferredHeight: 90 * LayoutScale.sy
                SvgIcon {
                    anchors.fill: parent
                    source: "assets/images/figure_8.svg"
                    recolor: !root.light
                    color: root.darkTint
                }
                SvgIcon {
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.leftMargin: -14 * LayoutScale.sx
                    anchors.topMargin: -10 * LayoutScale.sy
                    width: 34 * LayoutScale.sx
                    height: width
                    source: "assets/images/stickers_v11.svg"
                    recolor: !root.light
                    color: root.darkTint
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 0
                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    horizontalAlignment: Text.AlignHCenter
                    style: AppTextStyle.normalBold32
                    text: "Welcome to"
                }
                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    horizontalAlignment: Text.AlignHCenter
                    style: AppTextStyle.normalBold32
                    text: "Desktop"
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 0
                    AppText {
                        style: AppTextStyle.normalBold32
                        wrapMode: Text.NoWrap
                        text: "   Companion "
                    }
                    AppText {
                        objectName: "betaBadge"
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 4 * LayoutScale.sy
                        style: AppTextStyle.normalSemiBold10
                        font.letterSpacing: 1.2
                        wrapMode: Text.NoWrap
                        color: root.light ? "#A855F7" : "#E9D5FF"
                        text: "BETA"
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8 * LayoutScale.sx
                AppText {
                    style: AppTextStyle.normalSemiBold20
                    wrapMode: Text.NoWrap
                    text: "For"
                }
                SvgIcon {
                    Layout.preferredWidth: 110 * LayoutScale.sx
                    Layout.preferredHeight: 26 * LayoutScale.sy
                    source: "assets/images/text_logo.svg"
                    recolor: !root.light
                    color: root.darkTint
                }
            }

            PrimaryTextButton {
                objectName: "signInButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 42 * LayoutScale.sy
                borderWidth: 2
                borderColor: root.light ? "black" : "white"
                text: Tr.t("Login with Voxaly Account")
                onClicked: backend.signIn()
            }

            SvgIcon {
                Layout.leftMargin: 40 * LayoutScale.sx
                Layout.preferredWidth: 150 * LayoutScale.sx
                Layout.preferredHeight: 110 * LayoutScale.sy
                source: "assets/images/figure_9.svg"
                recolor: !root.light
                color: root.darkTint
            }
        }
    }
}
