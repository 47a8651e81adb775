import QtQuick
import QtQuick.Layouts
import Voxaly

// Title bar: back button (unless hidden), title, optional trailing control.
Item {
    id: root
    property string title
    property bool hideBack: false
    property var backAction: null
    default property alias trailing: trailingSlot.data
    implicitHeight: (56 + 8) * LayoutScale.sy
    implicitWidth: parent ? parent.width : 400

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        spacing: 0
        CommonBackWidget {
            visible: !root.hideBack
            backAction: root.backAction
        }
        Item {
            visible: root.hideBack
            Layout.preferredWidth: 20 * LayoutScale.sx
        }
        AppText {
            objectName: "appBarTitle"
            Layout.fillWidth: true
            text: root.title
            style: AppTextStyle.normalBold18
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
        Item {
            id: trailingSlot
            Layout.preferredWidth: childrenRect.width
            Layout.preferredHeight: childrenRect.height
            Layout.rightMargin: 10
        }
    }
}
