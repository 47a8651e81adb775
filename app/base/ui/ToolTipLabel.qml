import QtQuick
import QtQuick.Controls.Basic

// A delayed tooltip for plain items.
ToolTip {
    property bool shown: false
    visible: shown
    delay: 600
}
