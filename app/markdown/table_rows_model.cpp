#include "table_rows_model.h"

namespace voxaly {

void TableRowsModel::setRows(const QList<QStringList> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void TableRowsModel::insertRow(int row, const QStringList &cells)
{
    beginInsertRows({}, row, row);
    m_rows.insert(row, cells);
    endInsertRows();
}

void TableRowsModel::removeRow(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    if (row == 0 && !m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(0), {IsHeaderRole});
}

void TableRowsModel::setAllCells(const QList<QStringList> &rows)
{
    Q_ASSERT(rows.size() == m_rows.size());
    m_rows = rows;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {CellsRole});
}

void TableRowsModel::setCell(int row, int column, const QString &text)
{
    m_rows[row][column] = text;
    Q_EMIT dataChanged(index(row), index(row), {CellsRole});
}

int TableRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TableRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case CellsRole:
        return m_rows.at(index.row());
    case IsHeaderRole:
        return index.row() == 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> TableRowsModel::roleNames() const
{
    return {{CellsRole, "cells"}, {IsHeaderRole, "isHeader"}};
}

} // namespace voxaly
