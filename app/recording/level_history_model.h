#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>

#include <vector>

namespace voxaly {

/// The most recent microphone levels, oldest first, as many as a level display shows. A new
/// level past the capacity drops the oldest, so an hour of recording holds no more than a
/// short one. Rows move rather than change: the oldest row is removed and the new one
/// inserted at the end, so a view keeps the bars it has and builds only the new one.
class LevelHistoryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    /// @brief How many levels the model keeps; the display sets it to the bars it can show.
    Q_PROPERTY(int capacity READ capacity WRITE setCapacity NOTIFY capacityChanged)
    /// @brief How many levels it holds now.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles {
        LevelRole = Qt::UserRole + 1,
    };

    explicit LevelHistoryModel(QObject *parent = nullptr);

    int capacity() const { return int(m_ring.size()); }
    /// Keeps the newest levels that fit the new capacity; a negative one counts as 0.
    void setCapacity(int capacity);
    int count() const { return m_count; }

    /// @brief Appends @p level (dBFS) as the newest row, dropping the oldest when full.
    Q_INVOKABLE void push(double level);
    /// The level at @p row, counted from the oldest.
    double levelAt(int row) const { return m_ring[slot(row)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void capacityChanged();
    void countChanged();

private:
    std::size_t slot(int row) const { return (m_first + std::size_t(row)) % m_ring.size(); }

    std::vector<double> m_ring;
    std::size_t m_first = 0;
    int m_count = 0;
};

} // namespace voxaly
