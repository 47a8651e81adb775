#include "checklist_model.h"

namespace voxaly {

ChecklistModel::ChecklistModel(QObject *parent) : QAbstractListModel(parent)
{
}

void ChecklistModel::setMarkdownData(const QString &text)
{
    const QString before = markdownData();
    beginResetModel();
    m_checklist.setMarkdownData(text);
    endResetModel();
    if (markdownData() != before)
        Q_EMIT markdownDataChanged();
}

bool ChecklistModel::toggleCheckbox(int index)
{
    if (!m_checklist.toggleCheckbox(index))
        return false;
    const QModelIndex changed = this->index(index);
    Q_EMIT dataChanged(changed, changed, {LineRole, CheckedRole, LabelRole});
    Q_EMIT markdownDataChanged();
    return true;
}

int ChecklistModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_checklist.lines().size());
}

QVariant ChecklistModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &line = m_checklist.lines()[index.row()];
    switch (role) {
    case LineRole:
        return line;
    case IsCheckboxRole:
        return markdown::Checklist::isCheckboxLine(line);
    case CheckedRole:
        return m_checklist.isChecked(index.row());
    case LabelRole:
        return markdown::Checklist::labelOf(line);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChecklistModel::roleNames() const
{
    return {
        {LineRole, "line"}, {IsCheckboxRole, "isCheckbox"}, {CheckedRole, "checked"}, {LabelRole, "label"}};
}

} // namespace voxaly
