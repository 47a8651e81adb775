import QtQuick

// Without shaders the backdrop stays sharp: the layer above it still dims or tints it.
Item {
    property Item backdrop
    property rect area
    property real radius: 12
    property real cornerRadius: 0
}
