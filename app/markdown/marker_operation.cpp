/*
 * Computes marker edits, line selections and link pieces on plain strings, without touching an
 * editor. Applying markers first brings the selection into range, then picks between marking line
 * by line, removing and adding, and finally works out where the selection lands. Offsets count
 * QString characters.
 */
#include "marker_operation.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace voxaly::markdown {

namespace {

// Removes the first occurrence of each marker, the left one first.
QString withoutMarkers(QString text, const QString &left, const QString &right)
{
    // The left marker must be present, which callers establish with holdsMarkers(). The right one
    // is searched again because the first removal may have taken it: "a**" with "**" on both sides
    // becomes "a", with nothing more to remove.
    text.remove(text.indexOf(left), left.size());
    if (const int at = text.indexOf(right); at >= 0)
        text.remove(at, right.size());
    return text;
}

bool holdsMarkers(const QString &text, const QString &left, const QString &right)
{
    return text.contains(left) && text.contains(right);
}

// Each line is decided on its own, so a mixed selection swaps: with "**" on both sides, "**a**"
// and "b" become "a" and "**b**".
QString markLines(const QString &selected, const QString &left, const QString &right)
{
    QStringList lines = selected.split(u'\n');
    for (QString &line : lines) {
        if (holdsMarkers(line, left, right))
            line = withoutMarkers(line, left, right);
        else if (!line.trimmed().isEmpty())
            line = left + line + right;
    }
    return lines.join(u'\n');
}

} // namespace

// Applying the same markers twice can restore the text. In "ab cd" with 3 to 5 selected, "**"
// turns "cd" into "**cd**" and the selection into 3 to 9; the second call removes both markers and
// shrinks it back to 3 to 5.
MarkerEdit applyMarkers(const QString &text, TextSelection selection, const QString &left,
                        const QString &right)
{
    // An offset equal to the size is valid: it is the caret behind the last character.
    const auto inText = [&text](int at) { return at >= 0 && at <= text.size(); };
    if (!inText(selection.anchor) || !inText(selection.position))
        selection = {int(text.size()), int(text.size())};

    const int start = selection.start();
    const QString selected = text.mid(start, selection.end() - start);
    QString replacement;
    if (selected.contains(u'\n'))
        replacement = markLines(selected, left, right);
    else if (!selected.isEmpty() && holdsMarkers(selected, left, right))
        replacement = withoutMarkers(selected, left, right);
    else
        replacement = left + selected + right;

    MarkerEdit edit;
    edit.start = start;
    edit.removedLength = int(selected.size());
    edit.replacement = replacement;
    edit.text = text.left(start) + replacement + text.mid(selection.end());
    // A caret ends up between the markers, ready for typing: "ab" with the caret at 1 and "**"
    // becomes "a****b" with the caret at 3.
    if (selection.isCaret()) {
        const int caret = start + int(left.size());
        edit.selection = {caret, caret};
    } else {
        // The end at the selection's start stays, the other end follows the change in length,
        // so the selection covers the changed text whichever way it was made.
        const int change = int(replacement.size() - selected.size());
        edit.selection = selection;
        if (selection.anchor > selection.position)
            edit.selection.anchor += change;
        else
            edit.selection.position += change;
    }
    return edit;
}

TextSelection selectSingleLine(const QString &text, int caret)
{
    if (caret < 0 || caret > text.size())
        caret = int(text.size());
    // The search starts before the caret, so a caret sitting on a line break belongs to the line
    // which that break ends. Caret 0 is handled apart because lastIndexOf() takes -1 as the last
    // character. In "ab\ncd", caret 4 gives 3 to 5 and caret 2 gives 0 to 2.
    const int start = caret == 0 ? 0 : int(text.lastIndexOf(u'\n', caret - 1)) + 1;
    int end = int(text.indexOf(u'\n', caret));
    if (end < 0)
        end = int(text.size());
    return {start, end};
}

QString withDefaultScheme(const QString &url)
{
    // The pattern is not anchored, so an address anywhere in the text is enough to leave it as it
    // is.
    static const QRegularExpression webAddress(u"https?:\\/\\/(www.)?([^\\s]+)"_s);
    return webAddress.match(url).hasMatch() ? url : u"http://"_s + url;
}

QString linkLeftMarker(const QString &prefix, const QString &description)
{
    return prefix + description + u"]("_s;
}

QString openingText(const QString &summary, const QString &title)
{
    return summary.trimmed().isEmpty() ? title : summary;
}

} // namespace voxaly::markdown
