import QtQuick
import QtQuick.Layouts
import Voxaly
import "../../utils"

// The settings section.
Item {
    id: root
    objectName: "SettingScreen"
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        CommonAppBar {
            Layout.fillWidth: true
            title: Tr.t("Settings")
            backAction: function() { HomeSection.setSelectedIndex(0) }
        }
        Item { Layout.fillHeight: true }
    }
}
