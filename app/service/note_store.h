#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace voxaly {

/// The notes of every user of this computer, one row per note in the application database.
///
/// Rows keep the order in which they were stored (their position), their owner (the record's
/// `userId`, null when it has none), the note id, the note's JSON text and a digest of that
/// text. Each change touches only its own rows in one transaction. A row whose text could not
/// be read when it was taken over from the old single-entry list is kept as it is and never
/// returned. The digest tells a text this store wrote (and so can be read back) from one that
/// was changed or put there by something else, which a reader must check before trusting it.
class NoteStore
{
public:
    using Owner = std::optional<QString>;

    /// What a reader makes of one stored text: its owner, its id and the text to keep.
    struct Record
    {
        Owner owner;
        QString id;
        QString json;
    };
    using Reader = std::function<std::optional<Record>(const QString &json)>;

    struct Row
    {
        qint64 position = 0;
        QString id;
        QByteArray json;      ///< UTF-8
        bool checked = false; ///< the text is the one this store wrote for the row
    };

    /// The preference key under which earlier versions kept all notes as one list of texts.
    static inline const QString kLegacyKey = QStringLiteral("notes");

    /// Creates the table when missing; cheap after the first call on a connection.
    static bool ensureTable(QSqlDatabase db);

    /// Moves a list left under the legacy preference key into rows, reading each text with
    /// @p reader, in front of any rows already stored, and removes the key, all in one
    /// transaction. Texts the reader rejects are kept as unreadable rows. A value that is not a
    /// list is left where it is. Returns false when the database refused the change.
    static bool migrateLegacyList(const Reader &reader);

    /// The readable rows of @p owner in stored order; nothing when the database failed.
    static std::optional<std::vector<Row>> rowsOf(const Owner &owner);
    /// The same on another connection (for a reader on a worker thread).
    static std::optional<std::vector<Row>> rowsOf(QSqlDatabase db, const Owner &owner);

    /// The texts of @p owner's notes that may have id @p id, in stored order: those stored with
    /// that id and those not written by this store, whose id only their text tells.
    static std::optional<std::vector<QString>> textsOf(const Owner &owner, const QString &id);

    /// Stores a note after every other row; returns its position.
    static std::optional<qint64> append(const Record &record);
    /// Replaces the row at @p position, which must belong to @p record's owner; false when
    /// there is no such row or the database failed.
    static bool replace(qint64 position, const Record &record);
    /// Removes the rows at @p positions that belong to @p owner, in one transaction; returns
    /// how many there were, nothing when the database failed.
    static std::optional<int> remove(const Owner &owner, const std::vector<qint64> &positions);
    /// Removes the rows of @p owner at @p positions and stores @p records after every other
    /// row, in one transaction. Returns the new positions in the order of @p records.
    static std::optional<std::vector<qint64>> rewriteOwner(const Owner &owner, const std::vector<qint64> &positions,
                                                           const std::vector<Record> &records);

    /// How many stored rows could not be read.
    static int unreadableCount();

    /// The digest kept beside a text (of its UTF-8 form).
    static qint64 digestOf(const QByteArray &utf8);
};

} // namespace voxaly
