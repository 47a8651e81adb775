import QtQuick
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
        Item {
            id: content
            x: 16
            y: 16
            width: parent.width - 2 * 16
            // Sizes rounded up to whole pixels, as a layout would: the text keeps to the pixel grid.
            implicitHeight: Math.max(24, texts.height)
            height: implicitHeight
            SvgIcon {
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter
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
            Column {
                id: texts
                x: 24 + 12
                width: parent.width - x
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                AppText {
                    objectName: "noticeTitle"
                    width: parent.width
                    height: Math.ceil(implicitHeight)
                    style: AppTextStyle.normalBold18
                    color: "white"
                    text: NoticeQueue.title
                }
                AppText {
                    objectName: "noticeMessage"
                    width: parent.width
                    height: Math.ceil(implicitHeight)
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
