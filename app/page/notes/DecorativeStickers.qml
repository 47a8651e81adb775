import QtQuick
import Voxaly
import "../../utils"

// Stickers around the empty notes header; decoration only. In the dark theme they are drawn
// in one dark accent colour.
Item {
    id: root
    objectName: "DecorativeStickers"
    readonly property bool tinted: !AppColors.light
    readonly property color tint: "#5B2424"

    Repeater {
        // x, y and width as fractions of the area; heights follow each drawing's proportions.
        model: [
            { source: "assets/images/stickers_v10.svg", x: 0.05, y: 0.58, w: 0.20, ratio: 1.0 },
            { source: "assets/images/stickers_v11.svg", x: 0.80, y: 0.05, w: 0.10, ratio: 1.0 },
            { source: "assets/images/stickers_v12.svg", x: 0.88, y: 0.38, w: 0.09, ratio: 220 / 64 },
            { source: "assets/images/stickers_v13.svg", x: 0.06, y: 0.30, w: 0.18, ratio: 100 / 120 },
            { source: "assets/images/figure_8.svg", x: 0.60, y: 0.70, w: 0.30, ratio: 140 / 160 }
        ]
        delegate: SvgIcon {
            x: modelData.x * root.width
            y: modelData.y * root.height
            width: modelData.w * root.width
            height: width * modelData.ratio
            source: modelData.source
            recolor: root.tinted
            color: root.tint
            opacity: 0.9
        }
    }
}
