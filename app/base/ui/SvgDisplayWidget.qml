import QtQuick
import QtQuick.Controls.Basic
import Voxaly

// A format's icon: SVG markup drawn in a 20 × 20 box, any other text (an emoji) as bold text,
// nothing for an empty text.
Item {
    id: root
    property string text
    readonly property bool isSvg: SvgDisplay.isSvgMarkup(text)
    readonly property bool failed: image.status === Image.Error
    readonly property real box: 20 * LayoutScale.sx

    implicitWidth: text.length === 0 ? 0 : (isSvg && !failed) ? box : label.implicitWidth
    implicitHeight: text.length === 0 ? 0 : (isSvg && !failed) ? box : label.implicitHeight

    Image {
        id: image
        objectName: "svgImage"
        anchors.fill: parent
        visible: root.isSvg && status === Image.Ready
        asynchronous: true
        source: root.isSvg ? SvgDisplay.dataUrl(root.text) : ""
        sourceSize.width: root.box * 2
        sourceSize.height: root.box * 2
        fillMode: Image.PreserveAspectFit
        onStatusChanged: {
            if (status === Image.Error)
                SvgDisplay.logError("the markup could not be rendered")
        }
    }
    BusyIndicator {
        anchors.fill: parent
        padding: 0
        visible: running
        running: root.isSvg && image.status === Image.Loading
    }
    Text {
        id: label
        objectName: "iconText"
        visible: !root.isSvg || root.failed
        // An icon that could not be drawn leaves an empty text behind.
        text: root.isSvg ? "" : root.text
        textFormat: Text.PlainText
        font.family: AppTextStyle.family
        font.weight: Font.Bold
        font.pixelSize: 16 * LayoutScale.sx
        color: AppColors.text
    }
}
