import QtQuick
import Voxaly

// Text in one of the named styles, in the theme's text colour with line height 1.5. Plain text
// unless a user opts in: much of what is shown comes from outside the app (names, titles,
// service messages), and rich text would fetch the images its markup names.
Text {
    property font style: AppTextStyle.normalRegular16
    textFormat: Text.PlainText
    // Bound part by part, so that a user's own font.pixelSize or font.underline changes only that part.
    font.family: style.family
    font.pixelSize: style.pixelSize
    font.weight: style.weight
    font.italic: style.italic
    color: AppColors.text
    lineHeight: AppTextStyle.lineHeight
    lineHeightMode: Text.ProportionalHeight
    wrapMode: Text.WordWrap
    // Screen readers (and the system tests) read what the screen says.
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
