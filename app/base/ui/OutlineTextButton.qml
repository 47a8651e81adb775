import QtQuick
import Voxaly

// Outlined button: transparent inside, 2-wide border. Plain Qt Quick rather than a control: the
// first screen shows one, and Qt Quick's controls would otherwise load before its first frame.
Item {
    id: root
    property string text
    property color borderColor: AppColors.text
    property real borderWidth: 2
    property color labelColor: AppColors.text
    property real labelSize: 16
    property font labelStyle: AppTextStyle.normalSemiBold16
    /// @brief The tint inside while the button is held down.
    property color downColor: Qt.rgba(0.5, 0.5, 0.5, 0.15)
    readonly property bool down: mouse.pressed || spaceHeld
    readonly property bool hovered: mouse.containsMouse
    property bool spaceHeld: false
    signal clicked

    implicitHeight: 48 * LayoutScale.sy
    implicitWidth: 200
    focus: true
    activeFocusOnTab: true
    Component.onCompleted: forceActiveFocus()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    // As a push button does: down while Space is held, clicked when it is let go.
    Keys.onSpacePressed: (event) => {
        if (!event.isAutoRepeat)
            spaceHeld = true
    }
    Keys.onReleased: (event) => {
        if (event.key !== Qt.Key_Space || event.isAutoRepeat || !spaceHeld)
            return
        spaceHeld = false
        event.accepted = true
        clicked()
    }
    onActiveFocusChanged: if (!activeFocus) spaceHeld = false

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: if (enabled) clicked()

    Rectangle {
        anchors.fill: parent
        radius: 10 * LayoutScale.sx
        color: root.down ? root.downColor : "transparent"
        border.width: root.borderWidth
        border.color: root.borderColor
    }
    AppText {
        anchors.fill: parent
        text: root.text
        style: root.labelStyle
        font.pixelSize: root.labelSize
        color: root.labelColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        // A click takes the focus, as a push button's does.
        onPressed: root.forceActiveFocus(Qt.MouseFocusReason)
        onClicked: root.clicked()
    }
}
