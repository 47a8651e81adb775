pragma Singleton
import QtQuick

// The named text styles. Each is a font; the text colour comes from AppColors.text and the
// line height of 1.5 from AppText, which applies both.
QtObject {
    readonly property string family: "Gabarito"
    readonly property real lineHeight: 1.5

    readonly property font normalRegular8: Qt.font({ family: family, pixelSize: 8, weight: 400, italic: false })
    readonly property font normalRegular10: Qt.font({ family: Application.font.family, pixelSize: 10, weight: 400, italic: false })
    readonly property font normalBold10: Qt.font({ family: family, pixelSize: 10, weight: 700, italic: false })
    readonly property font normalSemiBold10: Qt.font({ family: family, pixelSize: 10, weight: 600, italic: false })
    readonly property font normalRegular12: Qt.font({ family: family, pixelSize: 12, weight: 400, italic: false })
    readonly property font normalBold12: Qt.font({ family: family, pixelSize: 12, weight: 700, italic: false })
    readonly property font normalRegular14: Qt.font({ family: family, pixelSize: 14, weight: 400, italic: false })
    readonly property font normalBold14: Qt.font({ family: family, pixelSize: 14, weight: 700, italic: false })
    readonly property font normalSemiBold14: Qt.font({ family: family, pixelSize: 14, weight: 600, italic: false })
    readonly property font italicRegular15: Qt.font({ family: family, pixelSize: 15, weight: 400, italic: true })
    readonly property font normalRegular16: Qt.font({ family: family, pixelSize: 16, weight: 400, italic: false })
    readonly property font normalBold16: Qt.font({ family: family, pixelSize: 16, weight: 700, italic: false })
    readonly property font normalSemiBold16: Qt.font({ family: family, pixelSize: 16, weight: 600, italic: false })
    readonly property font normalRegular18: Qt.font({ family: family, pixelSize: 18, weight: 400, italic: false })
    readonly property font normalBold18: Qt.font({ family: family, pixelSize: 18, weight: 700, italic: false })
    readonly property font normalBold20: Qt.font({ family: family, pixelSize: 20, weight: 700, italic: false })
    readonly property font normalSemiBold20: Qt.font({ family: family, pixelSize: 20, weight: 600, italic: false })
    readonly property font normalBold24: Qt.font({ family: family, pixelSize: 24, weight: 700, italic: false })
    readonly property font normalBold28: Qt.font({ family: family, pixelSize: 28, weight: 700, italic: false })
    readonly property font normalBold32: Qt.font({ family: family, pixelSize: 32, weight: 700, italic: false })
    readonly property font normalBold36: Qt.font({ family: family, pixelSize: 36, weight: 700, italic: false })
}
