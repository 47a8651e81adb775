import QtQuick
import Voxaly
import Voxaly.Markdown

// A toolbar group's opened strip: its items, then a red close button.
Rectangle {
    id: root
    default property alias items: content.data
    property string closeName
    signal closeRequested()

    implicitWidth: content.implicitWidth + close.implicitWidth + 8
    implicitHeight: 38
    radius: 10
    color: Qt.rgba(0.5, 0.5, 0.5, 0.12)

    Row {
        id: content
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        height: root.height
    }
    IconButton {
        id: close
        objectName: root.closeName
        anchors.left: content.right
        anchors.verticalCenter: parent.verticalCenter
        iconSize: 18
        iconSource: "assets/images/ui/x.svg"
        iconColor: AppColors.accentRed
        tip: ""
        Accessible.name: "Close"
        onClicked: root.closeRequested()
    }
}
