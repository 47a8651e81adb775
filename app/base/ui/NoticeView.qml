import QtQuick
import QtQuick.Layouts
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
        // A state, not a behaviour on y: only showing and leaving slide; a resize of the
        // window while no notice shows moves nothing on screen.
        y: root.outside
        visible: NoticeQueue.showing || slide.running
        states: State {
            name: "shown"
            when: NoticeQueue.showing
            PropertyChanges { card.y: root.inside }
        }
        transitions: Transition {
            NumberAnimation { id: slide; property: "y"; duration: 300; easing.type: Easing.InOutQuad }
        }

        // Only what lies directly behind the card is blurred.
        Loader {
            id: blur
            anchors.fill: parent
            // Not "active": a Loader loads a set source before its bindings are evaluated.
            source: NoticeQueue.showing || slide.running
                    ? "effects/BackdropBlur" + (RenderBackend.software ? "Plain" : "") + ".qml" : ""
        }
        Binding { target: blur.item; property: "backdrop"; value: root.backdrop; when: blur.item !== null }
        Binding {
            target: blur.item
            property: "area"
            value: Qt.rect(card.x, card.y, card.width, card.height)
            when: blur.item !== null
        }
        Binding { target: blur.item; property: "radius"; value: 40; when: blur.item !== null }
        Binding { target: blur.item; property: "cornerRadius"; value: 15; when: blur.item !== null }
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
                // Drawn only while a notice shows: the window's first frame does not wait for it.
                source: card.visible ? "assets/images/ui/info.svg" : ""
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
