pragma Singleton
import QtQuick
import Voxaly

// The palette of both themes, picked by the light/dark flag.
QtObject {
    readonly property bool light: Controllers.theme.isLightTheme
    readonly property color text: light ? "#0A0A0A" : "#F5F4EF"
    readonly property color secondaryText: light ? "#404040" : "#BBBBBB"
    readonly property color accentRed: light ? "#DC2626" : "#E35454"
    readonly property color accentTeal: light ? "#0D9488" : "#5EEAD4"
    readonly property color surface: light ? "#FFFFFF" : "#24211F"
    readonly property color borderGrey: light ? "#D4D4D4" : "#544E4A"
    readonly property color dividerGrey: light ? "#D4D4D4" : "#555555"
    readonly property color hintGrey: light ? "#737373" : "#BBBBBB"
    readonly property color pageBackground: light ? "#FFFFFF" : "#24211F"
    readonly property color dialogBackground: light ? "#FFFFFF" : "#24211F"
    readonly property color productRed: "#DC2626"
    readonly property color bar: light ? "#FFFFFF" : "#000000"
    readonly property color checkboxTicked: "#0D9488"
    readonly property color checkboxEmpty: light ? "#FFFFFF" : "#24211F"
    readonly property color checkboxTick: light ? "#FFFFFF" : "#000000"
}
