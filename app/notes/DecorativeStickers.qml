import QtQuick
import Voxaly
import Voxaly.Notes

// Stickers around the empty notes header; decoration only. The dark theme has its own
// variant of each drawing: one flat tint left them shapeless.
Item {
    id: root
    objectName: "DecorativeStickers"

    Repeater {
        // x, y and width as fractions of the area; heights follow each drawing's proportions.
        model: [
            { name: "stickers_v10", x: 0.05, y: 0.58, w: 0.20, ratio: 1.0 },
            { name: "stickers_v11", x: 0.80, y: 0.05, w: 0.10, ratio: 1.0 },
            { name: "stickers_v12", x: 0.88, y: 0.38, w: 0.09, ratio: 220 / 64 },
            { name: "stickers_v13", x: 0.06, y: 0.30, w: 0.18, ratio: 100 / 120 },
            { name: "figure_8", x: 0.60, y: 0.70, w: 0.30, ratio: 140 / 160 }
        ]
        delegate: SvgIcon {
            required property var modelData
            x: modelData.x * root.width
            y: modelData.y * root.height
            width: modelData.w * root.width
            height: width * modelData.ratio
            source: "assets/images/" + modelData.name + AppColors.imageSuffix + ".svg"
            recolor: false
            Accessible.ignored: true
            opacity: 0.9
        }
    }
}
