#include "level_history_model.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace voxaly {

LevelHistoryModel::LevelHistoryModel(QObject *parent) : QAbstractListModel(parent)
{
}

void LevelHistoryModel::setCapacity(int capacity)
{
    capacity = std::max(capacity, 0);
    if (capacity == this->capacity())
        return;
    const int dropped = std::max(m_count - capacity, 0);
    if (dropped > 0)
        beginRemoveRows({}, 0, dropped - 1);
    std::vector<double> ring(std::size_t(capacity), 0.0);
    for (int row = dropped; row < m_count; ++row)
        ring[std::size_t(row - dropped)] = m_ring[slot(row)];
    m_ring = std::move(ring);
    m_first = 0;
    m_count -= dropped;
    if (dropped > 0) {
        endRemoveRows();
        Q_EMIT countChanged();
    }
    Q_EMIT capacityChanged();
}

void LevelHistoryModel::push(double level)
{
    if (m_ring.empty())
        return;
    const bool full = m_count == capacity();
    if (full) {
        beginRemoveRows({}, 0, 0);
        m_first = (m_first + 1) % m_ring.size();
        --m_count;
        endRemoveRows();
    }
    beginInsertRows({}, m_count, m_count);
    m_ring[slot(m_count)] = level;
    ++m_count;
    endInsertRows();
    if (!full)
        Q_EMIT countChanged();
}

int LevelHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant LevelHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        role != LevelRole)
        return {};
    return levelAt(index.row());
}

QHash<int, QByteArray> LevelHistoryModel::roleNames() const
{
    return {{LevelRole, "level"_ba}};
}

} // namespace voxaly
