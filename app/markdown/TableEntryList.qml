import QtQuick
import QtQuick.Controls.Basic
import Voxaly
import Voxaly.Markdown

// The entries of a delete dialog, one per line; scrolls when they do not fit.
Flickable {
    id: root
    property var entries: []
    property real maxHeight: 300
    signal picked(int index)

    implicitHeight: Math.min(list.implicitHeight, maxHeight)
    height: implicitHeight
    contentWidth: width
    contentHeight: list.implicitHeight
    clip: true
    interactive: contentHeight > height
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: list
        width: root.width
        Repeater {
            model: root.entries
            delegate: AbstractButton {
                id: entry
                required property int index
                required property string modelData
                objectName: "entry_" + index
                width: list.width // qmllint disable unqualified
                padding: 10
                text: modelData
                Accessible.role: Accessible.Button
                Accessible.name: modelData
                onClicked: root.picked(index) // qmllint disable unqualified
                background: Rectangle {
                    radius: 8
                    color: entry.down || entry.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
                }
                contentItem: AppText {
                    text: entry.modelData
                    style: AppTextStyle.normalRegular16
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
            }
        }
    }
}
