import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly

// The single-style text field: surface fill, radius 10, 12 inside, optional leading SVG icon.
// Without maxLines it grows with its text and takes line breaks; maxLines: 1 makes one line.
// The colours come from the palette at each redraw, so a theme change restyles it.
FocusScope {
    id: root
    property alias text: input.text
    property string hintText: Tr.t("enter_text_here")
    property font textStyle: AppTextStyle.normalRegular16
    // Transparent: the state's own border (grey, red on error, divider grey when disabled).
    property color borderColor: "transparent"
    property color surfaceColor: AppColors.surface
    property int maxLines: 0
    property bool autofocus: false
    property string svgIcon: ""
    property string errorText: ""
    property int inputMethodHints: Qt.ImhNone
    // The input itself, for callers that move the focus or the selection.
    readonly property alias input: input

    // After every edit, with the new text.
    signal change(string text)
    signal clicked()
    // The activation key in a one-line field.
    signal submitted(string text)

    // One line as the input lays it out (the layout rounds lines to whole pixels).
    readonly property real lineHeight: input.lineCount > 0 ? input.contentHeight / input.lineCount : fontMetrics.height
    implicitWidth: 240
    implicitHeight: column.implicitHeight

    FontMetrics {
        id: fontMetrics
        font: root.textStyle
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 4

        Rectangle {
            id: frame
            Layout.fillWidth: true
            implicitHeight: Math.max(row.implicitHeight, 20) + 2 * 12
            radius: 10
            color: root.surfaceColor
            border.width: 1
            border.color: root.borderColor.a > 0 ? root.borderColor
                          : !root.enabled ? AppColors.dividerGrey
                          : root.errorText.length > 0 ? AppColors.accentRed
                          : AppColors.borderGrey

            TapHandler {
                onTapped: {
                    input.forceActiveFocus()
                    root.clicked()
                }
            }

            RowLayout {
                id: row
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                SvgIcon {
                    visible: root.svgIcon.length > 0
                    source: root.svgIcon
                    color: AppColors.hintGrey
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    Layout.alignment: root.maxLines === 1 ? Qt.AlignVCenter : Qt.AlignTop
                }
                Flickable {
                    id: scroller
                    Layout.fillWidth: true
                    Layout.preferredHeight: root.maxLines > 0
                                            ? Math.min(input.implicitHeight, root.maxLines * root.lineHeight)
                                            : input.implicitHeight
                    contentWidth: width
                    contentHeight: input.implicitHeight
                    clip: true
                    interactive: contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds

                    TextArea {
                        id: input
                        objectName: "textField"
                        width: scroller.width
                        padding: 0
                        background: null
                        focus: true
                        font: root.textStyle
                        color: AppColors.text
                        textFormat: TextEdit.PlainText
                        selectByMouse: true
                        horizontalAlignment: TextEdit.AlignLeft
                        wrapMode: root.maxLines === 1 ? TextEdit.NoWrap : TextEdit.Wrap
                        inputMethodHints: root.inputMethodHints
                        Accessible.role: Accessible.EditableText
                        Accessible.name: root.hintText
                        onTextChanged: root.change(text)
                        onCursorRectangleChanged: {
                            // Keeps the cursor in sight when the text is taller than the field.
                            if (cursorRectangle.y < scroller.contentY)
                                scroller.contentY = cursorRectangle.y
                            else if (cursorRectangle.y + cursorRectangle.height > scroller.contentY + scroller.height)
                                scroller.contentY = cursorRectangle.y + cursorRectangle.height - scroller.height
                        }
                        Keys.onReturnPressed: (event) => root.onActivationKey(event)
                        Keys.onEnterPressed: (event) => root.onActivationKey(event)

                        // The hint in its own style, on one line.
                        Text {
                            objectName: "hintText"
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: input.length === 0 && input.preeditText.length === 0
                            text: root.hintText
                            textFormat: Text.PlainText
                            font.family: AppTextStyle.normalRegular14.family
                            font.pixelSize: AppTextStyle.normalRegular14.pixelSize
                            color: AppColors.hintGrey
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }

                        // The 6.4 linter cannot tell that the ids of this file reach into the delegate.
                        cursorDelegate: Rectangle {
                            width: 1
                            height: 20
                            color: AppColors.text
                            visible: input.activeFocus && input.cursorVisible // qmllint disable unqualified
                        }
                    }
                }
            }
        }
        AppText {
            objectName: "fieldError"
            Layout.fillWidth: true
            visible: root.errorText.length > 0
            style: AppTextStyle.normalRegular12
            color: AppColors.accentRed
            text: root.errorText
            maximumLineCount: 5
            elide: Text.ElideRight
        }
    }

    function onActivationKey(event) {
        // A one-line field takes no line break: the key submits instead.
        if (root.maxLines === 1) {
            event.accepted = true
            root.submitted(input.text)
        } else {
            event.accepted = false
        }
    }

    Component.onCompleted: if (root.autofocus) input.forceActiveFocus()
}
