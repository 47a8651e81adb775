import QtQuick
import Voxaly
import Voxaly.Markdown

// Rich text of a Markdown block: the body style, links in the text colour, underlined.
AppText {
    id: label
    style: AppTextStyle.normalRegular14
    /// Rich text from MarkdownModel.
    property string html
    // Rich text takes a link's colour from the link itself, not from linkColor.
    text: html.indexOf("<a ") < 0 ? html : html.replace(/<a href=/g, "<a style=\"color:" + label.linkColor + "\" href=")
    textFormat: Text.RichText
    linkColor: color
    Accessible.name: label.text.replace(/<[^>]*>/g, "")
    HoverHandler {
        enabled: label.hoveredLink.length > 0
        cursorShape: Qt.PointingHandCursor
    }
}
