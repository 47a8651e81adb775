import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Voxaly
import Voxaly.Shell

// One choice of the settings list: its label above a drop-down of options, drawn like the
// microphone's. A screen reader reads "Label: chosen option".
ColumnLayout {
    id: row
    /// The label, already translated.
    property string label
    /// The options: objects of value and text, in the order shown.
    property var options: []
    /// The value of the option in use.
    property string current
    /// The user picked the option of @p value.
    signal chosen(string value)

    Layout.fillWidth: true
    Layout.topMargin: 8 * LayoutScale.sy
    spacing: 8 * LayoutScale.sy

    AppText {
        Layout.fillWidth: true
        style: AppTextStyle.normalSemiBold16
        lineHeight: 1
        text: row.label
    }
    ComboBox {
        id: box
        Layout.fillWidth: true
        Layout.preferredHeight: 44 * LayoutScale.sy
        model: row.options
        textRole: "text"
        valueRole: "value"
        currentIndex: row.options.findIndex(option => option.value === row.current)
        Accessible.name: row.label + ": " + displayText
        onActivated: (index) => {
            row.chosen(row.options[index].value)
            currentIndex = Qt.binding(() => row.options.findIndex(option => option.value === row.current))
        }
        leftPadding: 12
        rightPadding: 36
        background: Rectangle {
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: box.activeFocus || box.popup.visible ? AppColors.text : AppColors.borderGrey
        }
        contentItem: AppText {
            style: AppTextStyle.normalRegular14
            lineHeight: 1
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            text: box.displayText
        }
        indicator: SvgIcon {
            x: box.width - width - 12
            y: (box.height - height) / 2
            width: 18
            height: 18
            source: "assets/images/arrow_down.svg"
            color: AppColors.secondaryText
        }
        delegate: ItemDelegate {
            id: option
            required property int index
            required property var modelData
            width: ListView.view ? ListView.view.width : box.width // qmllint disable unqualified
            height: 40
            highlighted: box.highlightedIndex === option.index // qmllint disable unqualified
            text: option.modelData.text
            Accessible.name: text
            leftPadding: 10
            rightPadding: 10
            background: Rectangle {
                radius: 6
                color: option.highlighted || option.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
            }
            contentItem: RowLayout {
                spacing: 8
                AppText {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    style: AppTextStyle.normalRegular14
                    lineHeight: 1
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    text: option.text
                }
                // The option in use.
                SvgIcon {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    visible: box.currentIndex === option.index // qmllint disable unqualified
                    source: "assets/images/ui/check.svg"
                    color: AppColors.text
                }
            }
        }
        popup: Popup {
            y: box.height + 4
            // Kept inside the window: near its bottom the list opens above the row instead.
            margins: 8
            width: box.width
            implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 280)
            padding: 4
            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                boundsBehavior: Flickable.StopAtBounds
                model: box.popup.visible ? box.delegateModel : null
                currentIndex: box.highlightedIndex
                ScrollIndicator.vertical: ScrollIndicator {}
            }
            background: Rectangle {
                radius: 8
                color: AppColors.dialogBackground
                border.width: 1
                border.color: AppColors.borderGrey
            }
        }
    }
}
