/*
 * Keeps a list model in step with fresh snapshots of the recording ledger. setEntries turns the
 * difference between the old rows and a snapshot into single removals, updates and insertions, and
 * setSending moves a mark from one row to another. The mark is held as a file name, not a row
 * number, so it stays right when rows shift, and data works it out on request.
 */
#include "pending_recording_model.h"

#include <QDateTime>

#include <algorithm>

#include "common_method.h"
#include "recorder_controller.h"

using namespace Qt::StringLiterals;

namespace voxaly {

int PendingRecordingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant PendingRecordingModel::data(const QModelIndex &index, int role) const
{
    // An index that is out of range or belongs to another model gets an empty value, so the lookup
    // below stays within the entries.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecordingLedger::Entry &e = m_entries.at(std::size_t(index.row()));
    switch (role) {
    case FileRole:
        return e.file;
    case DateTextRole:
        return CommonMethod::formatDateTime(QDateTime::fromMSecsSinceEpoch(e.createdMs));
    case DurationTextRole:
        return RecorderController::formatDuration(e.durationSeconds);
    case FailureRole:
        return e.failure;
    case SendingRole:
        return !m_sending.isEmpty() && e.file == m_sending;
    default:
        return {};
    }
}

QHash<int, QByteArray> PendingRecordingModel::roleNames() const
{
    return {
        {FileRole, "file"},       {DateTextRole, "dateText"}, {DurationTextRole, "durationText"},
        {FailureRole, "failure"}, {SendingRole, "sending"},
    };
}

int PendingRecordingModel::rowOf(const QString &file) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const RecordingLedger::Entry &e) { return e.file == file; });
    return it == m_entries.end() ? -1 : int(it - m_entries.begin());
}

void PendingRecordingModel::setEntries(std::vector<RecordingLedger::Entry> entries)
{
    std::reverse(entries.begin(), entries.end());
    const int before = rowCount();
    // Rows that went: removed one by one, so that a view keeps its place.
    for (int row = int(m_entries.size()) - 1; row >= 0; --row) {
        // Going from the last row up, an erase never shifts a row that is still to be checked.
        const QString &file = m_entries.at(std::size_t(row)).file;
        const bool stays = std::any_of(entries.begin(), entries.end(),
                                       [&](const RecordingLedger::Entry &e) { return e.file == file; });
        if (!stays) {
            beginRemoveRows({}, row, row);
            m_entries.erase(m_entries.begin() + row);
            endRemoveRows();
        }
    }
    // What is left keeps its order (newest first); new rows go where their time puts them.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int row = rowOf(entries[i].file);
        if (row >= 0) {
            m_entries[std::size_t(row)] = entries[i];
            Q_EMIT dataChanged(index(row), index(row));
            continue;
        }
        // The new row goes before the first older one: with times 50, 30 and 10, a recording of 40
        // lands at row 1. If none is older, the search ends past the last row and the entry is
        // appended.
        const auto at =
            std::find_if(m_entries.begin(), m_entries.end(),
                         [&](const RecordingLedger::Entry &e) { return e.createdMs < entries[i].createdMs; });
        const int position = int(at - m_entries.begin());
        beginInsertRows({}, position, position);
        m_entries.insert(m_entries.begin() + position, entries[i]);
        endInsertRows();
    }
    // One row out and one in leaves the count as it was, so nothing is signalled.
    if (rowCount() != before)
        Q_EMIT countChanged();
}

void PendingRecordingModel::setSending(const QString &file)
{
    if (m_sending == file)
        return;
    // Looked up before the name changes, so that the row losing the mark is refreshed too; -1
    // means there is no such row.
    const int previous = rowOf(m_sending);
    m_sending = file;
    for (int row : {previous, rowOf(file)})
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {SendingRole});
}

} // namespace voxaly
