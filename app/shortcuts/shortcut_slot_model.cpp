/*
 * Keeps a sorted copy of the summary slots and turns changes of the shortcut list or the catalogue
 * into signals for single rows where it can. Both sources lead to refresh(), which first points
 * the existing rows into a new catalogue and then merges them with a fresh list from rowsNow(). A
 * row stores its format as a row number in m_catalogue, so the two must change together; data()
 * follows that number for title and icon.
 */
#include "shortcut_slot_model.h"

#include <algorithm>

#include "shortcut_format_model.h"

namespace voxaly {

ShortcutSlotModel::ShortcutSlotModel(ShortcutController *shortcuts, SettingsController *settings,
                                     QObject *parent)
    : QAbstractListModel(parent), m_shortcuts(shortcuts), m_settings(settings)
{
    connect(m_shortcuts, &ShortcutController::shortcutsChanged, this, &ShortcutSlotModel::refresh);
    connect(m_settings, &SettingsController::secureListChanged, this, &ShortcutSlotModel::refresh);
    // Must be set before rowsNow() runs, which looks the format rows up in it.
    m_catalogue = m_settings->catalogue();
    m_rows = rowsNow();
}

std::vector<ShortcutSlotModel::Row> ShortcutSlotModel::rowsNow() const
{
    std::vector<Row> rows;
    if (!m_shortcuts)
        return rows;
    for (const ShortcutController::Binding &binding : m_shortcuts->shortcuts()) {
        if (!binding->isSummarySlot)
            continue;
        Row row{binding->id, binding->humanLabel(), binding->format ? binding->format->idText() : QString()};
        row.formatRow = catalogueRowOf(row.formatId);
        rows.push_back(std::move(row));
    }
    // The walk in refresh() relies on this order. Ids compare as text, so an id ending in 10 comes
    // before the same id ending in 2.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    return rows;
}

int ShortcutSlotModel::catalogueRowOf(const QString &formatId) const
{
    return formatId.isEmpty() || !m_catalogue ? -1 : m_catalogue->rowOf(formatId);
}

void ShortcutSlotModel::refresh()
{
    const auto catalogue = m_settings ? m_settings->catalogue() : nullptr;
    // Compares the pointers, not the entries: another catalogue object counts as new even with
    // equal content.
    if (catalogue != m_catalogue) {
        // The rows there are point into the new catalogue before any row comes or goes, so
        // that no view ever reads a row of one catalogue through the other.
        m_catalogue = catalogue;
        for (Row &row : m_rows)
            row.formatRow = catalogueRowOf(row.formatId);
        if (!m_rows.empty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1),
                               {FormatRowRole, FormatTitleRole, FormatIconRole});
    }
    const std::vector<Row> next = rowsNow();
    // Both lists are sorted by id: one walk finds the slots that went, came or changed.
    size_t at = 0;
    size_t want = 0;
    // For example, rows a, b, d against a, c, d: a matches, b is removed at 1, c is inserted at 1,
    // and d matches at 2. After a removal the position stays, since the next row has moved into
    // it.
    while (at < m_rows.size() || want < next.size()) {
        if (want == next.size() || (at < m_rows.size() && m_rows[at].id < next[want].id)) {
            beginRemoveRows({}, int(at), int(at));
            m_rows.erase(m_rows.begin() + qsizetype(at));
            endRemoveRows();
        } else if (at == m_rows.size() || next[want].id < m_rows[at].id) {
            beginInsertRows({}, int(at), int(at));
            m_rows.insert(m_rows.begin() + qsizetype(at), next[want]);
            endInsertRows();
            ++at;
            ++want;
        } else {
            // The comparison covers every field of the row, and the signal names no roles, which
            // tells views that all of them may have changed.
            if (!(m_rows[at] == next[want])) {
                m_rows[at] = next[want];
                Q_EMIT dataChanged(index(int(at)), index(int(at)));
            }
            ++at;
            ++want;
        }
    }
}

int ShortcutSlotModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ShortcutSlotModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    // Borrowed from m_catalogue for this call only. It is null when the format row is -1, and
    // title and icon are then empty.
    const SecureModel *format =
        row.formatRow >= 0 && m_catalogue ? &m_catalogue->formats()[size_t(row.formatRow)] : nullptr;
    switch (role) {
    case SlotIdRole:
        return row.id;
    case Qt::DisplayRole:
    case LabelRole:
        return row.label;
    case FormatIdRole:
        return row.formatId;
    case FormatRowRole:
        return row.formatRow;
    case FormatTitleRole:
        return format ? format->titleText() : QString();
    case FormatIconRole:
        return format ? ShortcutFormatModel::iconOf(*format) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> ShortcutSlotModel::roleNames() const
{
    return {{SlotIdRole, "slotId"},           {LabelRole, "label"},
            {FormatIdRole, "formatId"},       {FormatRowRole, "formatRow"},
            {FormatTitleRole, "formatTitle"}, {FormatIconRole, "formatIcon"}};
}

} // namespace voxaly
