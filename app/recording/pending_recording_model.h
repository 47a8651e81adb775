#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>

#include <vector>

#include "recording_ledger.h"

namespace voxaly {

/// The user's recordings that have not become notes, newest first, as the notes list shows them
/// above the notes.
class PendingRecordingModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by PendingRecordingController")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Roles {
        FileRole = Qt::UserRole + 1,
        DateTextRole,
        DurationTextRole,
        FailureRole,
        SendingRole,
    };
    Q_ENUM(Roles)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Shows @p entries (oldest first, as the ledger gives them); rows that stay are updated in
    /// place.
    void setEntries(std::vector<RecordingLedger::Entry> entries);
    /// Marks the row of @p file as being sent (only one row is at a time; empty: none).
    void setSending(const QString &file);
    const std::vector<RecordingLedger::Entry> &entries() const { return m_entries; }

Q_SIGNALS:
    void countChanged();

private:
    int rowOf(const QString &file) const;

    std::vector<RecordingLedger::Entry> m_entries; ///< newest first
    QString m_sending;
};

} // namespace voxaly
