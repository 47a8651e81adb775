/*
 * Parses a Markdown text into blocks and serves each block as one row whose fields are read by
 * role. Setting the text parses everything again and resets the model; reads then only look up the
 * stored blocks. Cells and column counts are built on each request.
 */
#include "markdown_model.h"

namespace voxaly {

namespace {
QString kindName(markdown::Block::Kind kind)
{
    using markdown::Block;
    switch (kind) {
    case Block::Paragraph:
        return QStringLiteral("paragraph");
    case Block::Heading:
        return QStringLiteral("heading");
    case Block::ListItem:
        return QStringLiteral("item");
    case Block::Code:
        return QStringLiteral("code");
    case Block::Quote:
        return QStringLiteral("quote");
    case Block::Table:
        return QStringLiteral("table");
    case Block::Image:
        return QStringLiteral("image");
    case Block::Rule:
        return QStringLiteral("rule");
    }
    // Reached only by a value outside the cases above. With no default case, compilers that warn
    // about unhandled enumerators can point here when a kind is added.
    return {};
}
} // namespace

MarkdownModel::MarkdownModel(QObject *parent) : QAbstractListModel(parent)
{
}

void MarkdownModel::setText(const QString &text)
{
    // The same text again causes no parse and no reset, so views keep their rows.
    if (text == m_text)
        return;
    m_text = text;
    // The blocks may change only between these two calls, or attached views would hold stale rows.
    // The signal comes last, so its handlers already see the new blocks.
    beginResetModel();
    m_blocks = markdown::parseBlocks(text);
    endResetModel();
    Q_EMIT textChanged();
}

int MarkdownModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, hence 0 for a valid parent.
    return parent.isValid() ? 0 : int(m_blocks.size());
}

QVariant MarkdownModel::data(const QModelIndex &index, int role) const
{
    // Also checks the row against rowCount(), which keeps the lookup below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const markdown::Block &block = m_blocks[index.row()];
    switch (role) {
    case KindRole:
        return kindName(block.kind);
    case HtmlRole:
        return block.text;
    case LevelRole:
        return block.level;
    case DepthRole:
        return block.depth;
    case TaskRole:
        return block.task;
    case CheckedRole:
        return block.checked;
    case UrlRole:
        return block.url;
    case CellsRole: {
        QVariantList rows;
        rows.reserve(block.cells.size());
        for (const QStringList &row : block.cells)
            rows.append(QVariant(row));
        return rows;
    }
    case ColumnCountRole: {
        // Rows may differ in length and the longest one counts: 2 and 3 cells give 3, no rows give
        // 0.
        qsizetype columns = 0;
        for (const QStringList &row : block.cells)
            columns = std::max(columns, row.size());
        return int(columns);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> MarkdownModel::roleNames() const
{
    return {
        {KindRole, "kind"},   {HtmlRole, "html"},   {LevelRole, "level"},
        {DepthRole, "depth"}, {TaskRole, "task"},   {CheckedRole, "checked"},
        {UrlRole, "url"},     {CellsRole, "cells"}, {ColumnCountRole, "columnCount"},
    };
}

} // namespace voxaly
