/*
 * Runs the table editor's operations on the rows held in a TableRowsModel. An operation checks its
 * indices, changes the model, and then emits tableDataChanged, so listeners read the new state.
 * Loading and starting a table go through setRows(), which also reports changes of canSave; the
 * other operations keep at least one row and column and so leave canSave alone.
 */
#include "table_controller.h"

#include <algorithm>
#include <utility>

#include "controller_registry.h"
#include "markdown_table.h"

namespace voxaly {

// The model is a child of the controller and lives as long as it does, which the constant rows
// property relies on.
TableController::TableController() : m_rows(new TableRowsModel(this))
{
}

QVariantList TableController::tableData() const
{
    QVariantList list;
    list.reserve(table().size());
    for (const QStringList &row : table())
        list.append(QVariant(row));
    return list;
}

void TableController::refreshData(const QString &markdown)
{
    // The reader pads rows to equal length, so an empty first row means that all of them are
    // empty.
    QList<QStringList> rows = markdown::convertMarkdownTableToTableData(markdown);
    // Lines of a lone "|" read as rows without cells: no grid can show them.
    if (!rows.isEmpty() && rows.first().isEmpty())
        rows.clear();
    if (rows == table())
        return;
    setRows(rows);
}

void TableController::startTable()
{
    if (!table().isEmpty())
        return;
    setRows({QStringList{QString()}});
}

void TableController::setRows(const QList<QStringList> &rows)
{
    // Has to be read before the model changes, since canSave() is computed from the current rows.
    const bool couldSave = canSave();
    m_rows->setRows(rows);
    Q_EMIT tableDataChanged();
    if (canSave() != couldSave)
        Q_EMIT canSaveChanged();
}

void TableController::addRow(int index)
{
    if (table().isEmpty())
        startTable();
    // The lower bound keeps the header in row 0, and the table started above makes the range
    // valid. On an empty table, index 0 becomes 1 and yields the header plus one empty row.
    const int row = std::clamp(index, 1, rowCount());
    m_rows->insertRow(row, QStringList(columnCount(), QString()));
    Q_EMIT tableDataChanged();
}

void TableController::removeRow(int index)
{
    if (rowCount() > 1 && index >= 0 && index < rowCount()) {
        m_rows->removeRow(index);
        Q_EMIT tableDataChanged();
    }
    // Sent even when nothing was removed, so the dialog closes in either case. Removing row 0
    // makes the next row the header.
    Q_EMIT topDialogCloseRequested();
}

void TableController::addColumn(int index)
{
    if (table().isEmpty()) {
        // The started table already has its first column, so inserting another would give two.
        startTable();
        return;
    }
    const int column = (index < 0 || index > columnCount()) ? columnCount() : index;
    QList<QStringList> rows = table();
    // Equal row lengths make the column a valid insert position in every row.
    for (QStringList &row : rows)
        row.insert(column, QString());
    m_rows->setAllCells(rows);
    Q_EMIT tableDataChanged();
}

void TableController::removeColumn(int index)
{
    if (columnCount() > 1 && index >= 0 && index < columnCount()) {
        QList<QStringList> rows = table();
        for (QStringList &row : rows)
            row.removeAt(index);
        m_rows->setAllCells(rows);
        Q_EMIT tableDataChanged();
    }
    Q_EMIT topDialogCloseRequested();
}

void TableController::updateCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    // Writing back the same text emits nothing.
    if (table().at(row).at(column) == text)
        return;
    m_rows->setCell(row, column, text);
    Q_EMIT tableDataChanged();
}

void TableController::updateHeader(int column, const QString &text)
{
    updateCell(0, column, text);
}

QString TableController::convertTableDataToMarkdown(const QVariantList &rows) const
{
    QList<QStringList> table;
    table.reserve(rows.size());
    for (const QVariant &row : rows)
        table.append(row.toStringList());
    return markdown::convertTableDataToMarkdown(table);
}

int TableController::readPosition(const QString &text, int fallback) const
{
    bool ok = false;
    const int position = text.trimmed().toInt(&ok);
    // " 3 " reads as 3 and "3a" gives the fallback. A negative number passes through; addRow()
    // raises it to 1 and addColumn() appends.
    return ok ? position : fallback;
}

TableController *TableController::global()
{
    return ControllerRegistry::instance().ensure<TableController>();
}

} // namespace voxaly
