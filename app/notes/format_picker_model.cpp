#include "format_picker_model.h"

using namespace Qt::StringLiterals;

namespace voxaly {

FormatPickerModel::FormatPickerModel(QObject *parent) : QAbstractListModel(parent)
{
}

void FormatPickerModel::setSettings(SettingsController *settings)
{
    if (m_settings == settings)
        return;
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (m_settings) {
        connect(m_settings, &SettingsController::groupedSecureListChanged, this, &FormatPickerModel::rebuild);
        connect(m_settings, &SettingsController::selectedSecureChanged, this,
                &FormatPickerModel::followSelection);
    }
    rebuild();
    Q_EMIT settingsChanged();
}

void FormatPickerModel::rebuild()
{
    const int before = count();
    beginResetModel();
    m_rows.clear();
    m_listRowOf.clear();
    m_catalogue.reset();
    if (m_settings) {
        const FormatGrouping &grouping = m_settings->formatGrouping();
        m_catalogue = grouping.catalogue;
        m_listRowOf.assign(size_t(m_catalogue->size()), -1);
        m_rows.reserve(grouping.groups.size() + size_t(grouping.formatCount()));
        for (const FormatGrouping::Group &group : grouping.groups) {
            m_rows.push_back({group.category, -1});
            for (const int format : group.rows) {
                m_listRowOf[size_t(format)] = int(m_rows.size());
                m_rows.push_back({group.category, format});
            }
        }
    }
    m_selectedRow = rowOfSelected();
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

int FormatPickerModel::rowOfSelected() const
{
    if (!m_settings || !m_catalogue)
        return -1;
    const std::optional<SecureModel> &selected = m_settings->selectedSecure();
    if (!selected)
        return -1;
    const int format = m_catalogue->rowOf(selected->idText());
    return format < 0 ? -1 : m_listRowOf[size_t(format)];
}

void FormatPickerModel::followSelection()
{
    const int now = rowOfSelected();
    if (now == m_selectedRow)
        return;
    const int was = m_selectedRow;
    m_selectedRow = now;
    for (const int row : {was, now}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {SelectedRole});
    }
}

int FormatPickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant FormatPickerModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    const bool heading = row.format < 0;
    switch (role) {
    case IsHeadingRole:
        return heading;
    case CategoryRole:
        return m_catalogue->categoryName(row.category);
    case Qt::DisplayRole:
    case TitleRole:
        return heading ? m_catalogue->categoryName(row.category)
                       : m_catalogue->formats()[size_t(row.format)].titleText();
    case FormatIdRole:
        return heading ? QString() : m_catalogue->formats()[size_t(row.format)].idText();
    case IconRole: {
        if (heading)
            return QString();
        const SecureModel &format = m_catalogue->formats()[size_t(row.format)];
        // The emoji when the format has one, its SVG markup otherwise.
        return format.emoji.is_null() ? format.svgText() : format.emojiText();
    }
    case SelectedRole:
        return !heading && index.row() == m_selectedRow;
    default:
        return {};
    }
}

QHash<int, QByteArray> FormatPickerModel::roleNames() const
{
    return {{IsHeadingRole, "isHeading"}, {CategoryRole, "category"}, {FormatIdRole, "formatId"},
            {TitleRole, "title"},         {IconRole, "icon"},         {SelectedRole, "selected"}};
}

void FormatPickerModel::toggle(int row)
{
    if (!m_settings || row < 0 || row >= count() || m_rows[size_t(row)].format < 0)
        return;
    m_settings->toggleOptionSecure(m_catalogue->formats()[size_t(m_rows[size_t(row)].format)]);
}

} // namespace voxaly
