import QtQuick

// Without shaders nothing clips to a curve: the image is drawn whole, corners square.
Item {
    id: root
    property Item target
    property real cornerRadius

    Binding { target: root.target; property: "visible"; value: true; when: root.target !== null }
}
