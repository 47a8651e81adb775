import QtQuick
import Voxaly
import Voxaly.Notes

// The format picker in its dialog frame, as FormatPicker.open() shows it over the window.
CustomDialog {
    id: root
    objectName: "formatPickerDialog"
    // The note in its JSON form.
    property var note: ({})

    SetFormatDialogContent {
        width: parent.width
        note: root.note
        maxHeight: root.windowHeight * 0.7
        onCloseRequested: root.close()
    }
}
