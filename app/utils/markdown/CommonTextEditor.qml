import QtQuick
import Voxaly

// Edits a note's summary as Markdown text.
Item {
    id: root
    objectName: "CommonTextEditor"
    property int routeId
    property var args

    Rectangle {
        anchors.fill: parent
        color: AppColors.pageBackground
    }
    CommonAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        title: Tr.t("edit_summary")
    }
}
