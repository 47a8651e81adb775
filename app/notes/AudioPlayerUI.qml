import QtQuick
import QtQuick.Layouts
import Voxaly
import Voxaly.Notes

// The full player: a dark bar across the bottom of the note screen.
Rectangle {
    id: root
    readonly property SoundController sound: SoundController
    readonly property int totalSeconds: Math.floor(sound.totalDuration / 1000)

    visible: sound.isPlaying || sound.isPaused
    color: "#1c1c1e"
    implicitHeight: column.implicitHeight + 24 * LayoutScale.sy

    function playPause() {
        if (root.sound.isPlaying)
            root.sound.pause()
        else
            root.sound.resume()
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12 * LayoutScale.sx
        spacing: 8 * LayoutScale.sy

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 40 * LayoutScale.sy

            RowLayout {
                anchors.centerIn: parent
                spacing: 16 * LayoutScale.sx
                Item {
                    objectName: "skipBackButton"
                    Layout.preferredWidth: 28 * LayoutScale.sx
                    Layout.preferredHeight: 28 * LayoutScale.sx
                    Accessible.role: Accessible.Button
                    Accessible.name: "Back 10 seconds"
                    Accessible.onPressAction: root.sound.skipBack()
                    SvgIcon {
                        anchors.fill: parent
                        source: "assets/images/skip_back.svg"
                        color: "white"
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.sound.skipBack()
                    }
                }
                Rectangle {
                    objectName: "playPauseButton"
                    Layout.preferredWidth: 40 * LayoutScale.sx
                    Layout.preferredHeight: 40 * LayoutScale.sx
                    radius: width / 2
                    color: AppColors.accentTeal
                    Accessible.role: Accessible.Button
                    Accessible.name: root.sound.isPlaying ? "Pause" : "Play"
                    Accessible.onPressAction: root.playPause()
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 20 * LayoutScale.sx
                        height: width
                        source: root.sound.isPlaying ? "assets/images/pause.svg" : "assets/images/play.svg"
                        color: "white"
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.playPause()
                    }
                }
                Item {
                    objectName: "skipForwardButton"
                    Layout.preferredWidth: 28 * LayoutScale.sx
                    Layout.preferredHeight: 28 * LayoutScale.sx
                    Accessible.role: Accessible.Button
                    Accessible.name: "Forward 10 seconds"
                    Accessible.onPressAction: root.sound.skipForward()
                    SvgIcon {
                        anchors.fill: parent
                        source: "assets/images/skip_forward.svg"
                        color: "white"
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.sound.skipForward()
                    }
                }
            }

            RowLayout {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12 * LayoutScale.sx
                AppText {
                    objectName: "speedLabel"
                    text: root.sound.speedLabel
                    color: "white"
                    font.family: AppTextStyle.family
                    font.pixelSize: 14 * LayoutScale.sx
                    Accessible.role: Accessible.Button
                    Accessible.name: "Playback speed " + root.sound.speedLabel
                    Accessible.onPressAction: root.sound.toggleSpeed()
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.sound.toggleSpeed()
                    }
                }
                AppText {
                    objectName: "closeButton"
                    text: "\u00d7"
                    color: "white"
                    font.pixelSize: 20 * LayoutScale.sx
                    Accessible.role: Accessible.Button
                    Accessible.name: "Close player"
                    Accessible.onPressAction: root.sound.stop()
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.sound.stop()
                    }
                }
            }
        }

        Item {
            id: track
            objectName: "progressTrack"
            Layout.fillWidth: true
            Layout.preferredHeight: 16 * LayoutScale.sy
            Accessible.role: Accessible.Slider
            Accessible.name: "Playback position"
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 4 * LayoutScale.sy
                radius: height / 2
                color: "#48484a"
                Rectangle {
                    height: parent.height
                    radius: height / 2
                    color: AppColors.accentTeal
                    width: parent.width * (root.totalSeconds >= 1
                                           ? Math.min(1, Math.floor(root.sound.position / 1000) / root.totalSeconds)
                                           : 0)
                }
            }
            MouseArea {
                anchors.fill: parent
                // Moves while pressed only: a drag seeks, a tap on the track does nothing.
                onPositionChanged: mouse => {
                    const fraction = Math.max(0, Math.min(1, mouse.x / track.width))
                    root.sound.seek(Math.floor(fraction * root.totalSeconds) * 1000)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            AppText {
                objectName: "positionText"
                text: root.sound.positionLabel
                color: "white"
                font.pixelSize: 12 * LayoutScale.sx
            }
            Item { Layout.fillWidth: true }
            AppText {
                objectName: "totalText"
                text: root.sound.totalDurationLabel
                color: "white"
                font.pixelSize: 12 * LayoutScale.sx
            }
        }
    }
}
