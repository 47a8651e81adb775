import QtQuick
import QtQuick.Layouts
import Voxaly
import Voxaly.Shell

// The signed-in user's screen: the selected section above the bottom bar.
Item {
    id: root
    objectName: "MainHomeScreen"
    property int routeId
    property var args

    MainHomeScreenBackend {
        id: backend
        routeId: root.routeId
    }
    // After the first frame: the loading of everything the user needs.
    Timer {
        interval: 0
        running: true
        onTriggered: backend.firstFrameDrawn()
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.pageBackground
    }

    Loader {
        id: section
        objectName: "homeSection"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        // Each section is built afresh whenever it is selected.
        sourceComponent: HomeSection.selectedIndex === 1 ? settings : HomeSection.selectedIndex === 2 ? help : notes
    }
    Component { id: notes; NoteScreen {} }
    Component { id: settings; SettingScreen {} }
    Component { id: help; HelpScreen {} }

    // The bar's soft shadow on the content above it: a gradient, no effect pass.
    Rectangle {
        anchors.left: bar.left
        anchors.right: bar.right
        anchors.bottom: bar.top
        height: 6
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.08) }
        }
    }
    Rectangle {
        id: bar
        objectName: "homeBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 64 * LayoutScale.sy
        color: AppColors.bar

        RowLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                model: [
                    { icon: "assets/images/note.svg", label: "All Notes" },
                    { icon: "assets/images/setting.svg", label: "Settings" },
                    { icon: "assets/images/help.svg", label: "Help" }
                ]
                delegate: Item {
                    id: item
                    required property int index
                    required property var modelData
                    objectName: "barItem" + index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData.label
                    Accessible.selected: selected
                    Accessible.onPressAction: HomeSection.setSelectedIndex(index)
                    readonly property bool selected: HomeSection.selectedIndex === index
                    readonly property color tint: selected ? AppColors.productRed : AppColors.text
                    ColumnLayout {
                        anchors.centerIn: parent
                        spacing: 2
                        SvgIcon {
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredWidth: 24 * LayoutScale.sx
                            Layout.preferredHeight: 24 * LayoutScale.sx
                            source: item.modelData.icon
                            color: item.tint
                        }
                        AppText {
                            Layout.alignment: Qt.AlignHCenter
                            text: item.modelData.label
                            font.family: AppTextStyle.family
                            font.weight: 600
                            font.pixelSize: 12 * LayoutScale.sx
                            color: item.tint
                            lineHeight: 1
                        }
                    }
                    MouseArea {
                        id: hover
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: HomeSection.setSelectedIndex(item.index)
                    }
                    ToolTipLabel {
                        shown: hover.containsMouse
                        text: item.modelData.label
                    }
                }
            }
        }
    }
}
