import QtQuick
import Voxaly
import Voxaly.Markdown

// A brief line of warning at the bottom of the editor: white on red, gone after 700 ms.
Rectangle {
    id: root
    property string text
    property bool shown: false
    visible: root.shown
    z: 200
    height: label.implicitHeight + 24
    radius: 10
    color: Qt.rgba(0xDC / 255, 0x26 / 255, 0x26 / 255, 0.8)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.text

    function show(message) {
        root.text = message
        root.shown = true
        hide.restart()
    }

    AppText {
        id: label
        objectName: "noticeText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        text: root.text
        style: AppTextStyle.normalRegular14
        color: "white"
    }

    Timer {
        id: hide
        interval: 700
        onTriggered: root.shown = false
    }
}
