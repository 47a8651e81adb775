#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The text form of a note's Markdown table. Qt Core only: the table reader's fuzz target
// compiles this file on its own.

namespace voxaly::markdown {

/// The rows of the Markdown table in @p markdown: row 0 is the header; every row has as many
/// cells as the longest one. Every line holding a "|" is a row, with or without GFM's leading
/// and trailing pipes, except the first separator line ("--- | :-:") below the header; lines
/// without a pipe are not part of it. Cell texts come without surrounding white space, "\|"
/// as "|", and with the escapes the writer makes turned back into their characters; other
/// entities stay as written.
QList<QStringList> convertMarkdownTableToTableData(const QString &markdown);

/// @p rows as a Markdown table: header, separator, body rows, one line each, cells padded to
/// their column's width. A "|", a line break or a run of three hyphens in a cell is written
/// as an entity or "<br>", so that the table reads back with the same rows; an "&" is escaped
/// only where it would otherwise read as one of these, so entities from elsewhere stay.
QString convertTableDataToMarkdown(const QList<QStringList> &rows);

/// One cell text as written into a table line.
QString escapeCell(const QString &text);
/// The inverse of escapeCell(); also takes "<br/>" and "<br />" for a line break.
QString unescapeCell(const QString &written);

} // namespace voxaly::markdown
