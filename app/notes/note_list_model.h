#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QQmlEngine>

#include <deque>
#include <memory>
#include <vector>

#include "search_markup.h"
#include "transcript_model.h"

namespace voxaly {

/// One note as the lists hold it: its id and either the record itself or the JSON text it was
/// stored as, read into a record only when something first asks for it. A list of 100 000
/// stored notes thus loads without reading every record, and the rows a view shows are read
/// as they scroll into sight. Used on the UI thread only once made.
class NoteItem
{
public:
    /// A record made or changed in memory.
    explicit NoteItem(TranscriptModel note);
    /// A stored note whose @p text (UTF-8 JSON, as the store wrote it) is read on first use.
    NoteItem(QString id, QByteArray text);
    /// A stored note already read from @p text.
    NoteItem(TranscriptModel note, QByteArray text);

    const QString &id() const { return m_id; }
    /// The record, read from the stored text on first use.
    const TranscriptModel &note() const;
    /// The same record, shared.
    std::shared_ptr<const TranscriptModel> shared() const;
    /// The stored text this item was made from; empty for a record made in memory.
    const QByteArray &text() const { return m_text; }
    /// Whether the record has been read (or was given).
    bool isRead() const { return bool(m_note); }

private:
    QString m_id;
    QByteArray m_text;
    mutable std::shared_ptr<const TranscriptModel> m_note;
};

/// The notes a list shows, in display order. Rows hold shared, immutable items: a changed
/// note is a new item, so that a refresh can tell changed rows from kept ones by identity and
/// signal only the rows that differ.
class NoteListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The note list belongs to the note controller")
    /// @brief How many notes the list holds.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using NotePtr = std::shared_ptr<const NoteItem>;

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
        TitleMarkupRole,   ///< the title with the searched words marked; empty unless searching
        ExcerptMarkupRole, ///< where the transcript or summary matches, marked; empty likewise
    };
    Q_ENUM(Roles)

    explicit NoteListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_notes.size()); }
    const std::deque<NotePtr> &notes() const { return m_notes; }

    /// Makes the list hold @p notes, signalling inserted, removed and changed rows. A list with
    /// nothing in common with the current one is a reset.
    void setNotes(std::vector<NotePtr> notes);
    /// Makes the @p count rows from @p row hold @p notes, signalling as setNotes does, never a
    /// reset: the rows around them stay as they are.
    void replaceRows(int row, int count, std::vector<NotePtr> notes);
    /// Inserts @p notes before @p row.
    void insertNotes(int row, std::vector<NotePtr> notes);
    /// Shows @p note at @p row in place of the note there.
    void replaceNote(int row, NotePtr note);
    /// Removes @p count rows from @p row.
    void removeNotes(int row, int count);

    /// Marks the words of @p markup in the titles and excerpts the rows show.
    void setMarkup(SearchMarkup markup);

    /// @brief The note at @p row in its JSON form (an object, members in the record's order), or
    /// an empty object.
    Q_INVOKABLE QVariant get(int row) const;

    /// The icon text of a note's format: its emoji, else its SVG markup, else empty.
    static QString formatIconOf(const TranscriptModel &note);

Q_SIGNALS:
    void countChanged();

private:
    void dropRows(std::size_t begin, std::size_t end);
    void insertRuns(const std::vector<NotePtr> &target, std::size_t base, std::size_t from, std::size_t to);

    // A deque: the newest note goes in front and older pages of a load go behind, each
    // without moving the rows already there.
    std::deque<NotePtr> m_notes;
    SearchMarkup m_markup;
};

} // namespace voxaly
