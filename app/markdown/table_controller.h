#pragma once

#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "controller.h"
#include "table_rows_model.h"

namespace voxaly {

/// The table of the table editor: rows of cell texts (row 0 the header), read from a note's
/// Markdown table, changed by the editor's row, column and cell operations, and written back.
///
/// Indices the operations cannot use change nothing: a negative or too large row or column is
/// ignored, except that addRow and addColumn take any index at or past the end as "append" and
/// addColumn also takes a negative one so. An empty table (no rows) is started by either add.
class TableController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through TableEditor.controller()")
    /// @brief The rows, each a list of cell texts; row 0 is the header.
    Q_PROPERTY(QVariantList tableData READ tableData NOTIFY tableDataChanged)
    /// @brief The same rows as a list model, for a grid that redraws only what changed.
    Q_PROPERTY(voxaly::TableRowsModel *rows READ rows CONSTANT)
    /// @brief Number of rows, header included.
    Q_PROPERTY(int rowCount READ rowCount NOTIFY tableDataChanged)
    /// @brief Number of cells in every row; 0 when there is no row.
    Q_PROPERTY(int columnCount READ columnCount NOTIFY tableDataChanged)
    /// @brief Whether there is a table to write back: without any row, saving would store
    /// nothing over a summary the editor could not read.
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
public:
    TableController();
    /// The editor's table, registered first when missing: by the first lookup, and released
    /// when the screen that was on top then leaves, so each opening of the editor gets a fresh one.
    static TableController *global();

    QVariantList tableData() const;
    const QList<QStringList> &table() const { return m_rows->rows(); }
    TableRowsModel *rows() const { return m_rows; }
    int rowCount() const { return int(table().size()); }
    int columnCount() const { return table().isEmpty() ? 0 : int(table().first().size()); }
    bool canSave() const { return columnCount() > 0; }

    /// @brief Loads the table read from @p markdown; a table without any cell counts as none.
    Q_INVOKABLE void refreshData(const QString &markdown);
    /// @brief Starts an empty table: a header with one empty cell.
    Q_INVOKABLE void startTable();
    /// @brief Inserts an empty body row at @p index (at least 1; appended past the end).
    Q_INVOKABLE void addRow(int index);
    /// @brief Removes row @p index while more than one row is left, then closes the topmost
    /// dialog of the editor.
    Q_INVOKABLE void removeRow(int index);
    /// @brief Inserts an empty cell at @p index in every row (appended past the end or when
    /// negative).
    Q_INVOKABLE void addColumn(int index);
    /// @brief Removes column @p index while more than one column is left, then closes the
    /// topmost dialog of the editor.
    Q_INVOKABLE void removeColumn(int index);
    /// @brief Sets cell (@p row, @p column) to @p text as given.
    Q_INVOKABLE void updateCell(int row, int column, const QString &text);
    /// @brief Sets header cell @p column to @p text as given.
    Q_INVOKABLE void updateHeader(int column, const QString &text);
    /// @brief @p rows (lists of cell texts) as Markdown table text.
    Q_INVOKABLE QString convertTableDataToMarkdown(const QVariantList &rows) const;

    /// @brief The position typed into an add dialog: @p text as a whole number, or @p fallback
    /// when it does not read as one.
    Q_INVOKABLE int readPosition(const QString &text, int fallback) const;

Q_SIGNALS:
    void tableDataChanged();
    void canSaveChanged();
    /// The editor's dialog on top of the navigation stack, if one is, is to close (see
    /// TableDialogBackend).
    void topDialogCloseRequested();

private:
    void setRows(const QList<QStringList> &rows);

    TableRowsModel *m_rows;
};

} // namespace voxaly
