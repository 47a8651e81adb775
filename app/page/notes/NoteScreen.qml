import QtQuick
import QtQuick.Layouts
import Voxaly
import "../../utils"

// The notes section.
Item {
    id: root
    objectName: "NoteScreen"
    AppText {
        anchors.centerIn: parent
        text: Tr.t("No notes yet")
        color: AppColors.secondaryText
    }
}
