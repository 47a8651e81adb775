#pragma once

#include <QString>

namespace voxaly::markdown {

/// A selection in a text: @c anchor stays where the user started, @c position is the moving
/// end (the caret). Equal ends are a caret.
struct TextSelection
{
    int anchor = 0;
    int position = 0;

    bool isCaret() const { return anchor == position; }
    int start() const { return anchor < position ? anchor : position; }
    int end() const { return anchor < position ? position : anchor; }
    friend bool operator==(const TextSelection &, const TextSelection &) = default;
};

/// What a marker operation did: the whole new text and selection, and the one span it
/// replaced, so that an editor can apply it as a single undoable edit.
struct MarkerEdit
{
    QString text;
    TextSelection selection;
    int start = 0;
    int removedLength = 0;
    QString replacement;
};

/// Puts the markers @p left and @p right around the selected text, or takes them off when it
/// already has them; a multi-line selection is marked line by line, blank lines left alone.
/// A selection outside the text counts as a caret at its end.
MarkerEdit applyMarkers(const QString &text, TextSelection selection, const QString &left,
                        const QString &right);

/// The line that holds @p caret, from its first character to its last (no line break).
TextSelection selectSingleLine(const QString &text, int caret);

/// @p url as a link target: "http://" goes in front unless it already holds a web address.
QString withDefaultScheme(const QString &url);

/// The left marker of a link: @p prefix ("[" or "!["), the description and "](".
QString linkLeftMarker(const QString &prefix, const QString &description);

/// The text an editor opens with: @p summary unless it is absent or blank, else @p title,
/// else empty. Not trimmed.
QString openingText(const QString &summary, const QString &title);

} // namespace voxaly::markdown
