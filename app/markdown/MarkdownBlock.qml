// qmllint disable unqualified
import QtQuick
import QtQuick.Controls.Basic
import Voxaly
import Voxaly.Markdown

// One block of a rendered Markdown document: a paragraph, heading, list item, code block,
// quote, table, image or rule, as MarkdownModel describes it.
Loader {
    id: block
    required property string kind
    required property string html
    required property int level
    required property int depth
    required property bool task
    required property bool checked
    required property string url
    required property var cells
    required property int columnCount
    /// The window's width: table columns are a fixed share of it.
    property real windowWidth: 800
    signal linkTapped(string href)

    readonly property int indent: Math.max(0, depth - 1) * 20
    readonly property color quoteGrey: AppColors.secondaryText
    readonly property color panelGrey: AppColors.light ? "#F0F0F0" : "#2C2C2E"
    readonly property var headingStyles: [AppTextStyle.normalBold36, AppTextStyle.normalBold28,
        AppTextStyle.normalBold24, AppTextStyle.normalBold20, AppTextStyle.normalBold18, AppTextStyle.normalBold16]

    sourceComponent: {
        switch (kind) {
        case "heading": return headingComponent
        case "item": return itemComponent
        case "code": return codeComponent
        case "quote": return quoteComponent
        case "table": return tableComponent
        case "image": return imageComponent
        case "rule": return ruleComponent
        default: return paragraphComponent
        }
    }

    Component {
        id: paragraphComponent
        MarkdownText {
            x: block.indent
            width: block.width - block.indent
            html: block.html
            onLinkActivated: (link) => block.linkTapped(link)
        }
    }

    Component {
        id: headingComponent
        MarkdownText {
            x: block.indent
            width: block.width - block.indent
            style: block.headingStyles[Math.min(Math.max(block.level, 1), 6) - 1]
            html: block.html
            Accessible.role: Accessible.Heading
            onLinkActivated: (link) => block.linkTapped(link)
        }
    }

    Component {
        id: itemComponent
        Item {
            implicitHeight: itemText.implicitHeight
            Rectangle {
                id: bullet
                x: block.indent
                y: Math.max(0, itemText.baselineOffset - 10)
                width: 12
                height: 12
                radius: 6
                color: AppColors.text
            }
            Rectangle {
                id: box
                visible: block.task
                anchors.left: bullet.right
                anchors.leftMargin: 8
                y: Math.max(0, itemText.baselineOffset - 13)
                width: visible ? 16 : 0
                height: 16
                radius: 3
                color: block.checked ? AppColors.checkboxTicked : "transparent"
                border.width: 1.5
                border.color: block.checked ? AppColors.checkboxTicked : AppColors.text
                Accessible.role: Accessible.CheckBox
                Accessible.name: itemText.text
                Accessible.checkable: true
                Accessible.checked: block.checked
                SvgIcon {
                    anchors.centerIn: parent
                    visible: block.checked
                    source: "qrc:/assets/images/ui/check.svg"
                    color: AppColors.checkboxTick
                    width: 12
                    height: 12
                }
            }
            MarkdownText {
                id: itemText
                anchors.left: box.visible ? box.right : bullet.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                html: block.html
                onLinkActivated: (link) => block.linkTapped(link)
            }
        }
    }

    Component {
        id: codeComponent
        Rectangle {
            x: block.indent
            width: block.width - block.indent
            implicitHeight: code.implicitHeight + 20
            radius: 8
            color: block.panelGrey
            AppText {
                id: code
                x: 10
                y: 10
                width: parent.width - 20
                style: AppTextStyle.normalRegular12
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                text: block.html
            }
        }
    }

    Component {
        id: quoteComponent
        Rectangle {
            x: block.indent
            width: block.width - block.indent
            implicitHeight: quote.implicitHeight + 20
            radius: 8
            color: block.panelGrey
            MarkdownText {
                id: quote
                x: 12
                y: 10
                width: parent.width - 24
                font.italic: true
                color: block.quoteGrey
                linkColor: block.quoteGrey
                html: block.html
                onLinkActivated: (link) => block.linkTapped(link)
            }
        }
    }

    Component {
        id: tableComponent
        Flickable {
            id: tableScroller
            x: block.indent
            width: block.width - block.indent
            implicitHeight: grid.height
            contentWidth: grid.width
            contentHeight: grid.height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            interactive: contentWidth > width
            ScrollBar.horizontal: ScrollBar { policy: tableScroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            readonly property real columnWidth: Math.max(40, block.windowWidth / 2.5)
            Column {
                id: grid
                Repeater {
                    model: block.cells
                    Row {
                        id: tableRow
                        required property var modelData
                        required property int index
                        readonly property real rowHeight: {
                            let tallest = 0
                            for (let i = 0; i < cellRepeater.count; ++i) {
                                const cell = cellRepeater.itemAt(i)
                                if (cell)
                                    tallest = Math.max(tallest, cell.implicitHeight)
                            }
                            return tallest + 12
                        }
                        Repeater {
                            id: cellRepeater
                            model: block.columnCount
                            Rectangle {
                                id: cellBox
                                required property int index
                                width: tableScroller.columnWidth
                                height: tableRow.rowHeight
                                implicitHeight: cellText.implicitHeight
                                color: "transparent"
                                border.width: 1
                                border.color: AppColors.text
                                MarkdownText {
                                    id: cellText
                                    x: 6
                                    y: 6
                                    width: cellBox.width - 12
                                    html: tableRow.modelData[cellBox.index] ?? ""
                                    style: tableRow.index === 0 ? AppTextStyle.normalBold14 : AppTextStyle.normalRegular14
                                    horizontalAlignment: tableRow.index === 0 ? Text.AlignHCenter : Text.AlignLeft
                                    onLinkActivated: (link) => block.linkTapped(link)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: imageComponent
        NetworkImageWidget {
            x: block.indent
            width: block.width - block.indent
            height: width * 9 / 16
            imageUrl: block.url
            radius: 20
            Accessible.role: Accessible.Graphic
            Accessible.name: block.html
        }
    }

    Component {
        id: ruleComponent
        Item {
            implicitHeight: 9
            Rectangle {
                x: block.indent
                y: 4
                width: block.width - block.indent
                height: 1
                color: AppColors.dividerGrey
            }
        }
    }
}
