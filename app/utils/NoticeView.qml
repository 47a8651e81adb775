import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Voxaly

// The short notice on screen: slides in, stays, slides out; the queue lives in NoticeQueue.
Item {
    id: root
    property Item backdrop
    z: 200

    readonly property real outside: NoticeQueue.atTop ? -card.height - 20 : root.height + 20
    readonly property real inside: NoticeQueue.atTop ? 20 : root.height - card.height - 20

    Item {
        id: card
        objectName: "notice"
        x: 20
        width: root.width - 40
        height: content.implicitHeight + 32
        y: NoticeQueue.showing ? root.inside : root.outside
        visible: NoticeQueue.showing || slide.running
        Behavior on y { NumberAnimation { id: slide; duration: 300; easing.type: Easing.InOutQuad } }

        // Only what lies directly behind the card is blurred.
        FastBlur {
            anchors.fill: parent
            radius: 40
            source: ShaderEffectSource {
                sourceItem: root.backdrop
                sourceRect: Qt.rect(card.x, card.y, card.width, card.height)
                live: true
            }
            layer.enabled: true
            layer.effect: OpacityMask {
                id: cardMask
                maskSource: Rectangle { width: cardMask.width; height: cardMask.height; radius: 15 }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 15
            color: Qt.rgba(0xDC / 255, 0x26 / 255, 0x26 / 255, 0.92)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.5)
        }
        RowLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12
            SvgIcon {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                Layout.alignment: Qt.AlignVCenter
                source: "assets/images/ui/info.svg"
                color: "white"
                SequentialAnimation on opacity {
                    running: NoticeQueue.showing
                    loops: Animation.Infinite
                    NumberAnimation { to: 0.4; duration: 600 }
                    NumberAnimation { to: 1; duration: 600 }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppText {
                    objectName: "noticeTitle"
                    Layout.fillWidth: true
                    style: AppTextStyle.normalBold18
                    color: "white"
                    text: NoticeQueue.title
                }
                AppText {
                    objectName: "noticeMessage"
                    Layout.fillWidth: true
                    font.family: AppTextStyle.family
                    font.pixelSize: 16
                    color: Qt.rgba(1, 1, 1, 0.7)
                    text: NoticeQueue.message
                }
            }
        }
        DragHandler {
            target: null
            xAxis.enabled: true
            yAxis.enabled: false
            onActiveChanged: if (!active && Math.abs(centroid.position.x - centroid.pressPosition.x) > 40) NoticeQueue.dismiss()
        }
    }
}
