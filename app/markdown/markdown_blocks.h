#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace voxaly::markdown {

/// One drawable piece of a Markdown document. Inline content is Qt rich text in which every
/// character of the source is escaped: raw HTML in a summary shows as text.
struct Block
{
    enum Kind {
        Paragraph,
        Heading,  ///< `level` 1 to 6
        ListItem, ///< a bullet; `task` tells whether it is a task item and `checked` its box
        Code,     ///< a code block; `text` is plain text
        Quote,
        Table, ///< `cells`: rows of rich-text cells, the header row first
        Image, ///< `url`, `text` the alternative text
        Rule,
    };

    Kind kind = Paragraph;
    QString text;
    int level = 0;
    int depth = 0; ///< list nesting: 0 outside lists, 1 for a top-level item's content
    bool task = false;
    bool checked = false;
    QString url;
    QList<QStringList> cells;

    bool operator==(const Block &) const = default;
};

/// Parses @p markdown as GitHub-flavoured Markdown (tables, task lists, strikethrough,
/// autolinks) and flattens it into blocks in reading order. A single line break inside a
/// paragraph stays a line break.
QList<Block> parseBlocks(const QString &markdown);

/// @p text escaped for Qt rich text.
QString escapeRichText(const QString &text);

} // namespace voxaly::markdown
