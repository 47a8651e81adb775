import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Markdown

// The panel that slides up from the bottom and asks for a link's address. Enter submits the
// field; a click outside or Escape closes it with nothing submitted.
Item {
    id: root
    objectName: "urlSheet"
    /// What the link starts with ("[" or "!["), its description and the caret it goes to.
    property string prefix
    property string description
    property int caret: 0
    property bool opened: false
    readonly property alias field: field

    signal submitted(string url)
    signal closed()

    // 0 hidden, 1 fully up; animated rather than the panel's position, so that laying out the
    // screen does not slide the panel (and its click catcher) across it.
    property real shownFraction: root.opened ? 1 : 0
    Behavior on shownFraction { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
    visible: root.opened || root.shownFraction > 0
    // While it slides out, clicks go to what lies under it.
    enabled: root.opened
    z: 100

    function open() {
        field.text = ""
        root.opened = true
        field.forceActiveFocus()
    }

    function close() {
        if (!root.opened)
            return
        root.opened = false
        root.closed()
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.3 * root.shownFraction
        MouseArea {
            anchors.fill: parent
            onClicked: root.close()
        }
    }

    Rectangle {
        id: panel
        objectName: "urlPanel"
        width: root.width
        height: column.implicitHeight + 2 * 20 + 20
        y: root.height - (height - 20) * root.shownFraction
        radius: 20
        color: AppColors.dialogBackground
        // Clicks on the panel stay on it.
        MouseArea {
            anchors.fill: parent
        }

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: panel.width - 40
            spacing: 12

            AppText {
                Layout.fillWidth: true
                text: "Please provide a URL here."
                style: AppTextStyle.normalBold18
            }
            TextField {
                id: field
                objectName: "urlField"
                Layout.fillWidth: true
                placeholderText: "Input your url."
                placeholderTextColor: AppColors.hintGrey
                color: AppColors.text
                font.family: AppTextStyle.family
                font.pixelSize: 16
                leftPadding: 16
                rightPadding: 16
                topPadding: 12
                bottomPadding: 12
                selectByMouse: true
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                Accessible.role: Accessible.EditableText
                Accessible.name: "Input your url."
                background: Rectangle {
                    radius: 16
                    color: AppColors.surface
                    border.width: 1
                    border.color: field.activeFocus ? AppColors.accentTeal : AppColors.borderGrey // qmllint disable unqualified
                }
                onAccepted: {
                    const url = field.text
                    root.close()
                    root.submitted(url)
                }
                Keys.onEscapePressed: root.close()
            }
            AppText {
                Layout.fillWidth: true
                text: "For example: https://www.example.com"
                style: AppTextStyle.normalRegular14
                color: AppColors.secondaryText
            }
        }
    }
}
