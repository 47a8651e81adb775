import QtQuick
import Voxaly

// An image from the network, cached by URL, clipped to rounded corners. Its address comes from
// outside the app: only http and https addresses are loaded.
Item {
    id: root
    property url imageUrl
    property real radius: 0
    readonly property bool refused: String(root.imageUrl) !== "" && !CommonMethod.isNetworkImageUrl(root.imageUrl)
    implicitWidth: 48
    implicitHeight: 48

    Image {
        id: image
        anchors.fill: parent
        source: root.refused ? "" : root.imageUrl
        cache: true
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: root.width * 2
        sourceSize.height: root.height * 2
        visible: false
        onStatusChanged: if (status === Image.Error) CommonMethod.logImageError(root.imageUrl, "the image could not be loaded")
    }
    Loader {
        id: rounded
        anchors.fill: parent
        // Not "active": a Loader loads a set source before its bindings are evaluated.
        source: image.status === Image.Ready ? "effects/RoundedMask" + (RenderBackend.software ? "Plain" : "") + ".qml" : ""
    }
    Binding { target: rounded.item; property: "target"; value: image; when: rounded.item !== null }
    Binding { target: rounded.item; property: "cornerRadius"; value: root.radius; when: rounded.item !== null }
    LoaderAnimation {
        anchors.centerIn: parent
        width: 60
        height: 60
        visible: image.status === Image.Loading
    }
    SvgIcon {
        anchors.centerIn: parent
        width: Math.min(24, root.width)
        height: width
        visible: image.status === Image.Error || root.refused
        source: "assets/images/ui/circle-alert.svg"
    }
}
