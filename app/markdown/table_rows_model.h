#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QStringList>

namespace voxaly {

/// The rows of the table being edited, one list row per table row (row 0 the header), each
/// with its cell texts. Changes go through begin/end calls, so a grid rebuilds only the rows
/// that changed. Takes indices as they are: the caller checks them.
class TableRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TableController")
public:
    enum Roles {
        CellsRole = Qt::UserRole + 1,
        IsHeaderRole,
    };

    using QAbstractListModel::QAbstractListModel;

    const QList<QStringList> &rows() const { return m_rows; }
    void setRows(const QList<QStringList> &rows);
    void insertRow(int row, const QStringList &cells);
    void removeRow(int row);
    /// Sets every row's cells at once; rows keep their places.
    void setAllCells(const QList<QStringList> &rows);
    void setCell(int row, int column, const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<QStringList> m_rows;
};

} // namespace voxaly
