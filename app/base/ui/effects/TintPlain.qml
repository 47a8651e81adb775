import QtQuick

// Without shaders a remote icon keeps its own colours.
Item {
    id: root
    property Item target
    property color tint

    Binding { target: root.target; property: "visible"; value: true; when: root.target !== null }
}
