#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>

#include <memory>
#include <vector>

#include "model/transcript_model.h"

namespace voxaly {

/// The notes a list shows, in display order. Rows hold shared, immutable records: a changed
/// note is a new record object, so that a refresh can tell changed rows from kept ones by
/// identity and signal only the rows that differ.
class NoteListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The note list belongs to the note controller")
    /// @brief How many notes the list holds.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using NotePtr = std::shared_ptr<const TranscriptModel>;

    enum Roles {
        NoteIdRole = Qt::UserRole + 1,
        TitleRole,
        CreatedAtRole,
        DateTextRole,
        FormatIconRole,
        TextRole,
        SummaryRole,
        FileRole,
        NoteRole,
    };
    Q_ENUM(Roles)

    explicit NoteListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_notes.size()); }
    const std::vector<NotePtr> &notes() const { return m_notes; }

    /// Makes the list hold @p notes, signalling inserted, removed and changed rows. A list with
    /// nothing in common with the current one is a reset.
    void setNotes(std::vector<NotePtr> notes);

    /// @brief The note at @p row in its JSON form (an object), or an empty object.
    Q_INVOKABLE QVariantMap get(int row) const;

    /// The icon text of a note's format: its emoji, else its SVG markup, else empty.
    static QString formatIconOf(const TranscriptModel &note);
    /// A note's JSON form as a QML object.
    static QVariantMap toVariantMap(const TranscriptModel &note);

Q_SIGNALS:
    void countChanged();

private:
    void dropRows(std::size_t begin, std::size_t end);
    void insertRuns(const std::vector<NotePtr> &target, std::size_t from, std::size_t to);

    std::vector<NotePtr> m_notes;
};

} // namespace voxaly
