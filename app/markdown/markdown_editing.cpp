/*
 * Lets QML change and query a text field's document through the string functions in
 * marker_operation. An edit reads the document as a plain string, computes the change on that
 * string, and writes the result back through one cursor edit. The object keeps no state of its
 * own, so each call works from its arguments alone.
 */
#include "markdown_editing.h"

#include <QTextCursor>
#include <QTextDocument>

#include "marker_operation.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

QList<int> selectionList(markdown::TextSelection selection)
{
    return {selection.anchor, selection.position};
}

// The document's text with its block breaks as line breaks; unlike toPlainText() it keeps
// non-breaking spaces, so positions and characters match what the editor holds.
QString documentText(const QTextDocument &document)
{
    QString text = document.toRawText();
    // Both replacements swap one character for one, so an offset into the returned string is also
    // a cursor position.
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void replaceSpan(QTextDocument &document, int start, int length, const QString &replacement)
{
    QTextCursor cursor(&document);
    // Removing the selected span and inserting the new text count as one undo step because of this
    // block. A length of 0 makes it a plain insertion.
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    cursor.endEditBlock();
}

QString textOrEmpty(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? QString() : value.toString();
}

} // namespace

QList<int> MarkdownEditing::applyMarkers(QQuickTextDocument *document, int anchor, int position,
                                         const QString &left, const QString &right) const
{
    // Without a document the selection goes back unchanged, so the caller can apply the result
    // either way.
    if (!document || !document->textDocument())
        return selectionList({anchor, position});
    QTextDocument &text = *document->textDocument();
    const markdown::MarkerEdit edit =
        markdown::applyMarkers(documentText(text), {anchor, position}, left, right);
    replaceSpan(text, edit.start, edit.removedLength, edit.replacement);
    return selectionList(edit.selection);
}

void MarkdownEditing::replaceText(QQuickTextDocument *document, const QString &text) const
{
    if (!document || !document->textDocument())
        return;
    QTextDocument &target = *document->textDocument();
    replaceSpan(target, 0, int(documentText(target).size()), text);
}

QList<int> MarkdownEditing::singleLine(const QString &text, int caret) const
{
    return selectionList(markdown::selectSingleLine(text, caret));
}

QString MarkdownEditing::linkWithUrl(const QString &prefix, const QString &description,
                                     const QString &url) const
{
    // Prefix "[" and description "a" give "[a](", then the target and ")". Used as the left marker
    // at a caret, this leaves the caret behind the closing parenthesis.
    return markdown::linkLeftMarker(prefix, description) + markdown::withDefaultScheme(url) + u')';
}

QString MarkdownEditing::linkAroundSelection(const QString &prefix, const QString &description) const
{
    return markdown::linkLeftMarker(prefix, description);
}

QString MarkdownEditing::openingText(const QVariant &summary, const QVariant &title) const
{
    return markdown::openingText(textOrEmpty(summary), textOrEmpty(title));
}

} // namespace voxaly
