import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Recording

// One recording that has not become a note: when it was made, its length, why it is waiting,
// and Retry and Delete.
Item {
    id: root
    property string dateText
    property string durationText
    /// Why automatic sending stopped; empty while it goes on.
    property string failure
    property bool sending: false

    signal retryRequested()
    signal deleteRequested()

    readonly property real pad: 12 * LayoutScale.sy
    readonly property string statusText: root.sending ? Tr.t("sending_recording")
                                         : root.failure.length > 0 ? Tr.t("not_transcribed_yet") + " — " + root.failure
                                         : Tr.t("not_transcribed_yet")
    implicitHeight: row.implicitHeight + 2 * pad

    Rectangle {
        anchors.fill: parent
        color: AppColors.accentTeal
        opacity: 0.06
    }
    Accessible.role: Accessible.ListItem
    Accessible.name: root.dateText + ", " + root.durationText
    Accessible.description: root.statusText

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: root.pad
        anchors.leftMargin: 20 * LayoutScale.sx
        anchors.rightMargin: 8 * LayoutScale.sx
        spacing: 10 * LayoutScale.sx

        SvgIcon {
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 22 * LayoutScale.sx
            Layout.preferredHeight: 22 * LayoutScale.sx
            source: "assets/images/ui/audio-lines.svg"
            color: root.failure.length > 0 ? AppColors.accentRed : AppColors.accentTeal
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2 * LayoutScale.sy
            AppText {
                objectName: "pendingDate"
                Layout.fillWidth: true
                text: root.dateText
                font.family: AppTextStyle.family
                font.weight: Font.Bold
                font.pixelSize: 16 * LayoutScale.sx
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            AppText {
                objectName: "pendingStatus"
                Layout.fillWidth: true
                text: root.durationText + "  ·  " + root.statusText
                font.family: AppTextStyle.family
                font.weight: Font.Normal
                font.pixelSize: 12 * LayoutScale.sx
                color: root.failure.length > 0 && !root.sending ? AppColors.accentRed : AppColors.hintGrey
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }

        BusyIndicator {
            objectName: "pendingSending"
            Layout.preferredWidth: 28 * LayoutScale.sx
            Layout.preferredHeight: 28 * LayoutScale.sx
            visible: root.sending
            running: root.sending
        }
        Repeater {
            model: [
                { name: Tr.t("retry"), icon: "assets/images/ui/rotate-cw.svg", retry: true },
                { name: Tr.t("delete"), icon: "assets/images/ui/trash-2.svg", retry: false }
            ]
            delegate: Item {
                id: action
                required property var modelData
                readonly property bool isRetry: modelData.retry
                function trigger() {
                    if (isRetry)
                        root.retryRequested() // qmllint disable unqualified
                    else
                        root.deleteRequested() // qmllint disable unqualified
                }
                visible: !root.sending // qmllint disable unqualified
                Layout.preferredWidth: 36 * LayoutScale.sx
                Layout.preferredHeight: 36 * LayoutScale.sx
                Accessible.role: Accessible.Button
                Accessible.name: modelData.name
                Accessible.onPressAction: action.trigger()
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: AppColors.text
                    opacity: area.pressed ? 0.12 : area.containsMouse ? 0.06 : 0
                }
                SvgIcon {
                    anchors.centerIn: parent
                    width: 20 * LayoutScale.sx
                    height: width
                    source: action.modelData.icon
                    color: action.isRetry ? AppColors.text : AppColors.accentRed
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: action.trigger()
                }
                ToolTipLabel {
                    shown: area.containsMouse
                    text: action.modelData.name
                }
            }
        }
    }
}
