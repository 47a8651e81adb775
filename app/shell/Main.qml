import QtQuick
import Voxaly.Shell

// The one application window. It stays hidden until the start-up sequence has made it ready;
// the root view loads once the sequence starts it.
Window {
    id: window
    objectName: "mainWindow"
    width: 400
    height: 560
    minimumWidth: 400
    minimumHeight: 560
    visible: false
    color: "#DC2626"
    title: "Voxaly Desktop Companion"

    // Quit from anywhere in the window, dialogs included: on a desktop without a tray this and
    // the settings' Quit row are the only ways out.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: VoxalyDesktopApp.quit()
    }

    Loader {
        anchors.fill: parent
        active: VoxalyDesktopApp.started
        source: "RootView.qml"
        focus: true
    }
}
