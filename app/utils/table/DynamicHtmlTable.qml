import QtQuick
import Voxaly

// Edits a note whose summary is one Markdown table.
Item {
    id: root
    objectName: "DynamicHtmlTable"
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
