import QtQuick
import Voxaly
import Voxaly.Notes

// The note screen's delete button: asks first, then returns to the list and deletes.
IconButton {
    id: root
    property string noteId
    objectName: "deleteButton"
    tip: Tr.t("Delete")
    iconSource: "assets/images/delete.svg"
    iconSize: 24 * LayoutScale.sx
    onClicked: NoteActions.deleteFromScreen(root.noteId)
}
