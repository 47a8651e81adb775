#include "microphone_list_model.h"

#include <algorithm>

namespace voxaly {

MicrophoneListModel::MicrophoneListModel(QObject *parent) : QAbstractListModel(parent)
{
}

int MicrophoneListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_inputs.size()) + 1;
}

QVariant MicrophoneListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MicrophoneChoice::Input input = inputAt(index.row());
    switch (role) {
    case InputIdRole:
        return input.id;
    case Qt::DisplayRole:
    case NameRole:
        return input.name;
    case IsDefaultRole:
        return index.row() == 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> MicrophoneListModel::roleNames() const
{
    return {{InputIdRole, "inputId"}, {NameRole, "name"}, {IsDefaultRole, "isDefault"}};
}

MicrophoneChoice::Input MicrophoneListModel::inputAt(int row) const
{
    if (row <= 0 || row > m_inputs.size())
        return {};
    return m_inputs.at(row - 1);
}

int MicrophoneListModel::rowOf(const QString &id) const
{
    if (id.isEmpty())
        return 0;
    for (qsizetype i = 0; i < m_inputs.size(); ++i) {
        if (m_inputs.at(i).id == id)
            return int(i) + 1;
    }
    return 0;
}

void MicrophoneListModel::setInputs(const QList<MicrophoneChoice::Input> &inputs)
{
    // Inputs that went are removed and new ones inserted, so an open list keeps its place.
    for (qsizetype i = m_inputs.size() - 1; i >= 0; --i) {
        const QString id = m_inputs.at(i).id;
        const bool kept = std::any_of(inputs.cbegin(), inputs.cend(),
                                      [&id](const MicrophoneChoice::Input &in) { return in.id == id; });
        if (!kept) {
            beginRemoveRows({}, int(i) + 1, int(i) + 1);
            m_inputs.removeAt(i);
            endRemoveRows();
        }
    }
    for (const MicrophoneChoice::Input &input : inputs) {
        const int row = rowOf(input.id);
        if (row > 0) {
            if (m_inputs.at(row - 1).name != input.name) {
                m_inputs[row - 1].name = input.name;
                Q_EMIT dataChanged(index(row), index(row), {NameRole, Qt::DisplayRole});
            }
            continue;
        }
        const int at = int(m_inputs.size()) + 1;
        beginInsertRows({}, at, at);
        m_inputs.append(input);
        endInsertRows();
    }
}

} // namespace voxaly
