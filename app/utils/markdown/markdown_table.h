#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The text form of a note's Markdown table. Qt Core only: the table reader's fuzz target
// compiles this file on its own.

namespace voxaly::markdown {

/// The rows of the Markdown table in @p markdown: row 0 is the header; every row has as many
/// cells as the longest one. Lines that do not begin with "|", and lines holding "---" (the
/// separator among them), are not part of it. Cell texts come without surrounding white space,
/// with the escapes the writer makes turned back into their characters.
QList<QStringList> convertMarkdownTableToTableData(const QString &markdown);

/// @p rows as a Markdown table: header, separator, body rows, one line each, cells padded to
/// their column's width. A "|", a line break or a run of three hyphens in a cell is written
/// as an entity or "<br>", so that the table reads back with the same rows.
QString convertTableDataToMarkdown(const QList<QStringList> &rows);

/// One cell text as written into a table line.
QString escapeCell(const QString &text);
/// The inverse of escapeCell(); also takes "<br/>" and "<br />" for a line break.
QString unescapeCell(const QString &written);

} // namespace voxaly::markdown
