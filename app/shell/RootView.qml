import QtQuick
import Voxaly
import Voxaly.Shell

// The root view: mirrors the navigator's stack, frames the screens as a rounded card and
// draws the dialogs, the notices and the busy layer above them.
FocusScope {
    id: root
    focus: true

    onWidthChanged: LayoutScale.setAvailableSize(width, height)
    onHeightChanged: LayoutScale.setAvailableSize(width, height)
    Component.onCompleted: LayoutScale.setAvailableSize(width, height)

    Keys.onEscapePressed: Navigator.requestBack()
    Keys.onBackPressed: Navigator.requestBack()
    Shortcut {
        // The 6.4 linter does not resolve the StandardKey enumeration that QtQuick exports.
        sequences: ["Alt+Left", StandardKey.Back] // qmllint disable unqualified
        onActivated: Navigator.requestBack()
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: Navigator.requestBack()
    }

    Item {
        id: page
        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            color: AppColors.pageBackground
        }

        ScreenStack {
            id: stack
            objectName: "rootStack"
            anchors.fill: parent
            focus: true
            onBusyChanged: Navigator.setTransitionRunning(busy)
        }

        // The card's rounded corners: a frame in the window's colour whose inner edge is the
        // card's outline. Unlike a mask layer it costs no offscreen pass on any frame.
        Rectangle {
            readonly property real cornerRadius: 32 * LayoutScale.sx
            anchors.fill: parent
            anchors.margins: -cornerRadius
            radius: 2 * cornerRadius
            color: "transparent"
            border.width: cornerRadius
            border.color: root.Window.window ? root.Window.window.color : "#DC2626"
        }
    }

    Connections {
        target: Navigator
        function onScreenPushed(routeId, screen, url, args) {
            stack.push(url, { routeId: routeId, args: args })
        }
        function onScreenReplaced(routeId, screen, url, args) {
            stack.replace(url, { routeId: routeId, args: args })
        }
        function onStackReset(routeId, screen, url, args) {
            stack.reset(url, { routeId: routeId, args: args })
        }
        function onScreenPopped(routeId) {
            stack.pop()
        }
    }

    Repeater {
        // The 6.4 linter knows no QList<QObject*> property type; the engine takes it as a list model.
        model: CommonDialog.dialogs // qmllint disable type
        delegate: ConfirmationDialog {
            required property QtObject modelData
            anchors.fill: parent
            dialog: modelData
        }
        onItemAdded: (index, item) => item.backdrop = page
    }

    ProcessIndicator {
        anchors.fill: parent
        visible: Circle.busy
    }

    NoticeView {
        anchors.fill: parent
        backdrop: page
    }
}
