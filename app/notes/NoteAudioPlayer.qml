import QtQuick
import QtQuick.Layouts
import Voxaly
import Voxaly.Notes

// The inline player under the row of the note whose audio is loaded.
Item {
    id: root
    /// The `_id` of the row's note.
    property string noteId
    readonly property SoundController sound: SoundController
    readonly property bool isCurrent: sound.currentNoteId === noteId

    implicitHeight: row.implicitHeight + 8 * LayoutScale.sy

    function togglePlay() {
        if (!root.isCurrent)
            root.sound.playNote(root.noteId)
        else if (root.sound.isPlaying)
            root.sound.pause()
        else if (root.sound.isPaused)
            root.sound.resume()
        else
            root.sound.playNote(root.noteId)
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 20 * LayoutScale.sx
        anchors.rightMargin: 8 * LayoutScale.sx
        spacing: 8 * LayoutScale.sx

        Item {
            objectName: "playPauseButton"
            Layout.preferredWidth: 28 * LayoutScale.sx
            Layout.preferredHeight: 28 * LayoutScale.sx
            Accessible.role: Accessible.Button
            Accessible.name: root.sound.isPlaying ? "Pause" : "Play"
            Accessible.onPressAction: root.togglePlay()
            SvgIcon {
                anchors.fill: parent
                recolor: false
                source: root.sound.isPlaying ? "assets/images/teal_play.svg" : "assets/images/teal_pause.svg"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.togglePlay()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2 * LayoutScale.sy
            Rectangle {
                objectName: "progressBar"
                Layout.fillWidth: true
                Layout.preferredHeight: 3 * LayoutScale.sy
                color: AppColors.dividerGrey
                Accessible.role: Accessible.ProgressBar
                Accessible.name: "Playback progress"
                Rectangle {
                    height: parent.height
                    color: AppColors.accentTeal
                    width: parent.width * (root.sound.totalDuration > 0
                                           ? Math.min(1, root.sound.position / root.sound.totalDuration) : 0)
                }
            }
            AppText {
                objectName: "timeText"
                text: root.sound.positionLabel + " / " + root.sound.totalDurationLabel
                font.family: AppTextStyle.family
                font.pixelSize: 12 * LayoutScale.sx
                color: AppColors.hintGrey
            }
        }

        Item {
            objectName: "closeButton"
            Layout.preferredWidth: 28 * LayoutScale.sx
            Layout.preferredHeight: 28 * LayoutScale.sx
            Accessible.role: Accessible.Button
            Accessible.name: "Close player"
            Accessible.onPressAction: closeArea.clicked(null)
            AppText {
                anchors.centerIn: parent
                text: "\u00d7"
                font.pixelSize: 18 * LayoutScale.sx
                color: AppColors.text
            }
            MouseArea {
                id: closeArea
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (root.isCurrent)
                        root.sound.stop()
                }
            }
        }
    }
}
