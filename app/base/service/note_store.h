#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "note_journal.h"

namespace voxaly {

/// The notes of every user of this computer, one row per note in the application database.
///
/// Rows keep the order in which they were stored (their position), their owner (the record's
/// `userId`, null when it has none), the note id, the note's JSON text and a digest of that
/// text. Each change touches only its own rows in one transaction. A row whose text could not
/// be read when it was taken over from the old single-entry list is kept as it is and never
/// returned. The digest tells a text this store wrote (and so can be read back) from one that
/// was changed or put there by something else, which a reader must check before trusting it.
///
/// The process-wide instance runs every read and write off the UI thread. Writes go through
/// one queue on one thread with its own connection, so they keep their order; a write that the
/// database refuses (most often because another process holds its lock) stays at the head of
/// the queue and is tried again, later and later, until it goes through. The static functions
/// are the statements themselves, on a given connection.
class NoteStore : public QObject
{
    Q_OBJECT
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
        QString key;          ///< the pending-notes key it was stored under, if any
    };

    /// Where one note is stored, shared by the working copy and the writes that concern it.
    struct Slot
    {
        /// The row; 0 until the note is stored. Set by the writer thread.
        std::atomic<qint64> position{0};
        /// The pending-notes file's key of a note whose storing is pending; the row carries it
        /// too, so that storing it again after a crash finds the row instead of adding one.
        QString key;
        /// When set, the row at `position` counts only while it holds this note id: a position
        /// read back from the pending-notes file may since have gone to another note.
        QString storedId;
    };
    using SlotPtr = std::shared_ptr<Slot>;

    /// One queued change.
    struct Write
    {
        enum Kind { Append, Replace, Remove } kind = Append;
        Owner owner;
        SlotPtr slot;                 ///< Append, Replace
        Record record;                ///< Append, Replace
        std::vector<SlotPtr> removed; ///< Remove
        quint64 serial = 0;
        QFuture<void> gate; ///< tried only once this has finished
    };

    /// The preference key under which earlier versions kept all notes as one list of texts.
    static inline const QString kLegacyKey = QStringLiteral("notes");

    static NoteStore &instance();

    /// The rows of one owner as stored after every write up to @p seen and none after it.
    struct Snapshot
    {
        std::vector<Row> rows;
        quint64 seen = 0;
        /// How many rows the owner has, readable or not; -1 when not asked.
        qint64 total = -1;
    };

    // Reads.

    /// At most @p limit of the readable rows of @p owner below position @p below, newest first
    /// (see pageOf), read on the writer thread between two writes, so that exactly the queued
    /// writes after Snapshot::seen are missing from them; nothing when the database failed.
    /// With @p count, Snapshot::total says how many rows there are in all.
    QCoro::Task<std::optional<Snapshot>> readPage(Owner owner, qint64 below, int limit, bool count = false);
    /// See textsOf; on a reader thread.
    QCoro::Task<std::optional<std::vector<QString>>> readTexts(Owner owner, QString id);
    /// See migrateLegacyList; on the writer thread.
    QCoro::Task<bool> migrateLegacy(Reader reader);

    /// One note found by a search: its row and note id.
    struct Hit
    {
        qint64 position = 0;
        QString id;
        /// The row itself, for a reader that does not hold it yet.
        Row row;
    };
    /// The best matches of a search as stored after every write up to @p seen.
    struct SearchPage
    {
        std::vector<Hit> hits;
        quint64 seen = 0;
    };
    /// See searchOf; on the writer thread between two writes, as readPage.
    QCoro::Task<std::optional<SearchPage>> search(Owner owner, QString words, int limit);

    // Writes, queued in call order.

    /// Stores @p record after every other row and sets @p slot's position; when a row already
    /// carries the slot's key (stored by a run that ended before it heard so), that row takes
    /// @p record instead, the later version winning.
    void queueAppend(SlotPtr slot, Record record, QFuture<void> gate = {});
    /// Replaces the row of @p slot (stored anew when it has gone).
    void queueReplace(SlotPtr slot, Record record, QFuture<void> gate = {});
    /// Removes the rows of @p removed that belong to @p owner.
    void queueRemove(Owner owner, std::vector<SlotPtr> removed, QFuture<void> gate = {});

    /// The writes of @p owner after the one with serial @p after, in order: those queued, and
    /// those stored while a read of rows was under way, which its reader has yet to replay.
    std::vector<Write> pendingOf(const Owner &owner, quint64 after) const;
    bool hasPending(const Owner &owner) const;
    /// Whether a queued write concerns the note of pending-notes key @p key.
    bool isQueued(const QString &key) const;
    /// The serial of the last write queued; it changes with every write queued.
    quint64 lastQueuedSerial() const { return m_nextSerial; }
    /// How many writes are queued.
    int pendingCount() const { return int(m_queue.size()); }
    /// True while the head of the queue has been refused and waits to be tried again.
    bool waiting() const { return m_waiting; }
    /// Completes once the queue is empty.
    QCoro::Task<> idle();
    /// True once the write with serial @p serial is stored; false when @p timeout passed first.
    QCoro::Task<bool> waitStored(quint64 serial, std::chrono::milliseconds timeout);

    NoteJournal &journal() { return m_journal; }
    /// Whether the pending-notes file has been read in this run.
    bool recovered() const { return m_recovered; }
    void setRecovered() { m_recovered = true; }
    /// Drops the queue and what is known of the pending-notes file without writing anything,
    /// as the end of the process would; the next run reads the file again. For tests.
    void abandon();

    // The statements, on @p db.

    /// Creates the table when missing; cheap after the first call on a connection.
    static bool ensureTable(QSqlDatabase db);
    /// Moves a list left under the legacy preference key into rows, reading each text with
    /// @p reader, in front of any rows already stored, and removes the key, all in one
    /// transaction. Texts the reader rejects are kept as unreadable rows. A value that is not a
    /// list is left where it is. Returns false when the database refused the change.
    static bool migrateLegacyList(const Reader &reader);
    static bool migrateLegacyList(QSqlDatabase db, const Reader &reader);
    /// The readable rows of @p owner in stored order; nothing when the database failed.
    static std::optional<std::vector<Row>> rowsOf(const Owner &owner);
    static std::optional<std::vector<Row>> rowsOf(QSqlDatabase db, const Owner &owner);
    /// The newest @p limit readable rows of @p owner below position @p below, newest first;
    /// nothing when the database failed.
    static std::optional<std::vector<Row>> pageOf(QSqlDatabase db, const Owner &owner, qint64 below,
                                                  int limit);
    /// The texts of @p owner's notes that may have id @p id, in stored order: those stored with
    /// that id and those not written by this store, whose id only their text tells.
    static std::optional<std::vector<QString>> textsOf(QSqlDatabase db, const Owner &owner,
                                                       const QString &id);
    /// Removes the rows of @p owner at @p positions and stores @p records after every other
    /// row, in one transaction. Returns the new positions in the order of @p records.
    static std::optional<std::vector<qint64>> rewriteOwner(const Owner &owner,
                                                           const std::vector<qint64> &positions,
                                                           const std::vector<Record> &records);
    /// How many of the newest matches of a search are ranked; older ones follow none of them.
    static constexpr int kRankedWindow = 2000;
    /// The readable notes of @p owner whose title, transcript or summary holds a word starting
    /// with each word of @p words (case and accents aside), best match first among the newest
    /// kRankedWindow matches, at most @p limit; nothing when the database failed. Needs the
    /// write lock when the index must be rebuilt.
    static std::optional<std::vector<Hit>> searchOf(QSqlDatabase db, const Owner &owner, const QString &words,
                                                    int limit);
    /// @p words as a full-text query in which every word is a quoted prefix, so that quotes,
    /// asterisks, operators and column names typed by the user are only text; empty when no
    /// word holds a letter or digit.
    static QString matchQueryOf(const QString &words);
    /// Checks the full-text index against the notes and rebuilds it when it is damaged or out
    /// of step; a missing index is rebuilt by ensureTable already. False when the database
    /// refused the rebuild.
    static bool checkSearchIndex(QSqlDatabase db);
    /// How many stored rows could not be read.
    static int unreadableCount();
    /// The digest kept beside a text (of its UTF-8 form).
    static qint64 digestOf(const QByteArray &utf8);

Q_SIGNALS:
    void pendingCountChanged();
    void waitingChanged();
    /// The queue has become empty.
    void drained();

private:
    NoteStore();
    ~NoteStore() override;

    struct Outcome
    {
        bool stored = false;
        QString error;
    };
    static bool prepareTable(QSqlDatabase db);
    static bool ensureSearchIndex(QSqlDatabase db);
    QCoro::Task<std::optional<Snapshot>>
    readOnWriter(std::function<std::optional<std::vector<Row>>(QSqlDatabase)> read,
                 std::optional<Owner> counted = std::nullopt);
    static Outcome execute(const Write &write, std::atomic<quint64> *storedSerial);
    void enqueue(Write write);
    void queueRecord(Write::Kind kind, SlotPtr slot, Record record, QFuture<void> gate);
    QCoro::Task<> drain();
    void setWaiting(bool waiting);

    QThreadPool m_writer;
    QThreadPool m_readers;
    NoteJournal m_journal;
    std::deque<Write> m_queue;
    /// Writes stored since the oldest read of rows still under way began.
    std::deque<Write> m_storedDuringReads;
    int m_readsUnderWay = 0;
    std::atomic<quint64> m_storedSerial{0};
    quint64 m_nextSerial = 0;
    quint64 m_epoch = 0;
    bool m_draining = false;
    bool m_waiting = false;
    bool m_recovered = false;
};

} // namespace voxaly
