import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Shell

// The landing screen of a signed-out user: a welcome and one action, signing in on the web.
Item {
    id: root
    objectName: "LandPage"
    property int routeId
    property var args
    readonly property bool light: AppColors.light

    // Each drawing has a variant made for the dark theme: a single tint would flatten it.
    function art(name) {
        return "assets/images/" + name + AppColors.imageSuffix + ".svg"
    }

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
        source: root.art("stickers_v10")
        recolor: false
    }
    SvgIcon {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 24 * LayoutScale.sy
        width: 80 * LayoutScale.sx
        height: width
        source: root.art("stickers_v13")
        recolor: false
    }
    SvgIcon {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 60 * LayoutScale.sx
        height: 160 * LayoutScale.sy
        source: root.art("stickers_v12")
        recolor: false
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
                    source: root.art("figure_8")
                    recolor: false
                }
                SvgIcon {
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.leftMargin: -14 * LayoutScale.sx
                    anchors.topMargin: -10 * LayoutScale.sy
                    width: 34 * LayoutScale.sx
                    height: width
                    source: root.art("stickers_v11")
                    recolor: false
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
                        color: AppColors.betaBadge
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
                    source: root.art("text_logo")
                    recolor: false
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Voxaly"
                }
            }

            PrimaryTextButton {
                objectName: "signInButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 42 * LayoutScale.sy
                visible: !backend.waitingForBrowser
                hasAction: !backend.signingIn
                // The product red in both themes: white on the dark theme's lighter red is too faint.
                backgroundColor: AppColors.productRed
                borderWidth: 2
                borderColor: root.light ? "black" : "white"
                text: Tr.t("Login with Voxaly Account")
                Accessible.name: text
                onClicked: backend.signIn()
                // Back from a wait: the keyboard's activation key signs in again.
                onVisibleChanged: if (visible) forceActiveFocus()
            }

            // Made only while waiting, so that its Cancel button takes the keyboard focus then.
            Loader {
                id: browserWait
                objectName: "browserWait"
                Layout.fillWidth: true
                active: backend.waitingForBrowser
                visible: active
                Connections {
                    target: browserWait.item
                    function onCancelRequested() { backend.cancelSignIn() }
                }
                sourceComponent: ColumnLayout {
                    id: waitColumn
                    signal cancelRequested()
                    spacing: 10 * LayoutScale.sy
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 10 * LayoutScale.sx
                        SvgIcon {
                            objectName: "browserWaitIndicator"
                            Layout.preferredWidth: 22 * LayoutScale.sx
                            Layout.preferredHeight: 22 * LayoutScale.sx
                            source: "assets/images/red_record.svg"
                            recolor: false
                            Accessible.role: Accessible.Animation
                            Accessible.name: "Signing in"
                            RotationAnimator on rotation {
                                from: 0
                                to: 360
                                duration: 900
                                loops: Animation.Infinite
                            }
                        }
                        AppText {
                            Layout.preferredWidth: Math.min(implicitWidth, waitColumn.width - 40 * LayoutScale.sx)
                            style: AppTextStyle.normalSemiBold16
                            wrapMode: Text.WordWrap
                            text: "Waiting for the browser sign-in…"
                        }
                    }
                    OutlineTextButton {
                        objectName: "cancelSignInButton"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 160 * LayoutScale.sx
                        Layout.preferredHeight: 40 * LayoutScale.sy
                        text: "Cancel"
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        onClicked: waitColumn.cancelRequested()
                    }
                }
            }

            SvgIcon {
                Layout.leftMargin: 40 * LayoutScale.sx
                Layout.preferredWidth: 150 * LayoutScale.sx
                Layout.preferredHeight: 110 * LayoutScale.sy
                source: root.art("figure_9")
                recolor: false
            }
        }
    }
}
