import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Recording

// The page on which a recording is made: start/pause/resume, the live level, the clock, stop
// and discard. Everything it shows comes from the one recorder.
Item {
    id: root
    objectName: "RecorderScreen"
    property int routeId
    property var args

    readonly property RecorderController recorder: RecorderController
    readonly property bool active: recorder.isRecording || recorder.isPaused

    Component.onCompleted: recorder.start()

    Rectangle {
        anchors.fill: parent
        color: AppColors.pageBackground
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 2 * column.y)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            x: root.width * 0.06
            y: Math.max(root.height * 0.04, (scroller.height - implicitHeight) / 2)
            width: root.width * 0.88
            spacing: root.height * 0.03

            // Start, pause or resume, as the icon shows.
            AbstractButton {
                id: recordButton
                objectName: "recordButton"
                Layout.alignment: Qt.AlignHCenter
                readonly property real diameter: root.height * 0.2
                readonly property string mode: !root.recorder.isRecording ? "start" : root.recorder.isPaused ? "resume" : "pause"
                implicitWidth: diameter
                implicitHeight: diameter
                Accessible.name: mode === "start" ? "Start Recording" : mode === "pause" ? "Pause Recording" : "Resume Recording"
                background: Rectangle {
                    radius: width / 2
                    color: "#FEF2F2"
                    border.width: 1.5
                    border.color: AppColors.text
                    opacity: recordButton.down ? 0.8 : 1
                }
                contentItem: Item {
                    SvgIcon {
                        objectName: "recordButtonIcon"
                        anchors.centerIn: parent
                        width: recordButton.diameter / 2
                        height: width
                        recolor: false
                        source: recordButton.mode === "start" ? "assets/images/red_record.svg"
                              : recordButton.mode === "pause" ? "assets/images/pause.svg" : "assets/images/play.svg"
                    }
                }
                onClicked: {
                    if (mode === "start")
                        root.recorder.start()
                    else if (mode === "pause")
                        root.recorder.pause()
                    else
                        root.recorder.resume()
                }
            }

            // The level feed, one bar per sample; the newest enters at the right.
            Item {
                id: levels
                objectName: "levelDisplay"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: root.width * 0.6
                Layout.preferredHeight: root.height * 0.04
                clip: true
                readonly property int k: Math.round(2 * LayoutScale.sx)

                // Only the levels that fit in the box are kept: one slot per bar, and the partly
                // shown one at the left edge.
                LevelHistoryModel {
                    id: samples
                    capacity: Math.ceil(levels.width / 8)
                }
                Connections {
                    target: root.recorder as QtObject // its base class is unknown to QML tools: say it is an object
                    function onAmplitudeSampled(sample) {
                        samples.push(sample.current)
                    }
                }
                // Oldest first, left to right, held against the right edge: the newest bar stands
                // at the right and the oldest leaves at the left.
                Row {
                    anchors.right: parent.right
                    height: parent.height
                    Repeater {
                        id: bars
                        objectName: "levelBars"
                        model: samples
                        // 4 px bars with 2 px on either side; (320 / |dB|) × k high, clipped by the box.
                        delegate: Item {
                            id: slot
                            required property real level
                            width: 8
                            height: slot.parent ? slot.parent.height : 0
                            readonly property real loudness: Math.min(160, Math.max(1, Math.abs(level)))
                            // The 6.4 linter cannot tell that the ids of this file reach into delegates.
                            readonly property real barHeight: 320 / loudness * levels.k // qmllint disable unqualified
                            Rectangle {
                                objectName: "levelBar"
                                anchors.centerIn: parent
                                width: 4
                                radius: 10
                                color: AppColors.text
                                height: slot.barHeight
                                // New bars grow in.
                                NumberAnimation on height {
                                    from: 0
                                    to: slot.barHeight
                                    duration: 120
                                    easing.type: Easing.OutCubic
                                }
                            }
                        }
                    }
                }
            }

            AppText {
                objectName: "clock"
                Layout.alignment: Qt.AlignHCenter
                style: AppTextStyle.normalBold24
                horizontalAlignment: Text.AlignHCenter
                text: root.recorder.formatDuration(root.recorder.recordingDuration)
            }

            PrimaryTextButton {
                objectName: "stopButton"
                Layout.fillWidth: true
                visible: root.active
                text: Tr.t("Stop Recording")
                svgIcon: "assets/images/stop_circle.svg"
                borderColor: AppColors.text
                borderWidth: 1
                onClicked: root.recorder.stop()
            }

            AbstractButton {
                id: discardButton
                objectName: "discardButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: root.width * 0.7
                visible: root.active
                implicitHeight: 40 * LayoutScale.sy
                background: Item {}
                contentItem: AppText {
                    text: Tr.t("Discard Recording")
                    style: AppTextStyle.normalSemiBold16
                    font.underline: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    opacity: discardButton.down ? 0.7 : 1
                }
                onClicked: CommonDialog.open(Tr.t("Discard"), Tr.t("Discard Recording"), {
                    message: Tr.t("Are you sure you want to discard this recording?"),
                    showCancelButton: true
                }, function() { root.recorder.discard() })
            }
        }
    }
}
