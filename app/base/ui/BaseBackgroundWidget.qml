import QtQuick
import Voxaly

// The shared background: a vertical gradient behind the content.
Item {
    id: root
    default property alias content: inner.data
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: AppColors.light ? "#FFFFFF" : "#303030" }
            GradientStop { position: 0.5; color: AppColors.light ? Qt.rgba(0xC2 / 255, 0xEF / 255, 0xE8 / 255, 0.6) : Qt.rgba(0x18 / 255, 0x39 / 255, 0x33 / 255, 0.6) }
            GradientStop { position: 1.0; color: AppColors.light ? "#FFFFFF" : "#303030" }
        }
    }
    Item {
        id: inner
        anchors.fill: parent
    }
}
