#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "record_json.h"

namespace voxaly {

/// Which recording files have become notes, kept in the application database beside the notes.
///
/// A recording gets its row when it starts, so that one cut short by the end of the process is
/// still known; the row names the file (within the recordings folder), its owner, its length so
/// far and the format it is to be sent with. Once the service has answered, the row is linked
/// to the note's id before the note is stored, and settled once it is: a row linked to a note
/// that never arrived is sent again, and a settled one never is, even after its note is
/// deleted. Files without a row were made before rows were kept and are left alone.
///
/// The rows are few, so they are all held here and read without touching the database; the
/// database is read once, on first use. Every change is written off the UI thread, in call
/// order, as the whole row it leaves behind: a write the database refuses (another process
/// holds its lock) is tried again until it goes through, and a later change of the same row
/// simply replaces a write still waiting. Each change tells through its future when its row is
/// on disk.
class RecordingLedger : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QString file; ///< the file's name in the recordings folder
        QString owner;
        qint64 createdMs = 0;
        int durationSeconds = 0;
        std::optional<Json> format;
        std::optional<QString> noteId;
        /// The linked note is known to be kept: the recording is never sent again.
        bool settled = false;
        /// Why sending it again would not help, as the service said; empty while retrying helps.
        QString failure;
    };

    static RecordingLedger &instance();

    /// Creates the table when missing.
    static bool ensureTable(QSqlDatabase db);
    /// Whether @p file is a bare name that stays inside the recordings folder.
    static bool isPlainFileName(const QString &file);

    // Changes. Each future becomes true once the row as changed is on disk; a change of a row
    // that does not exist changes nothing and is false at once.

    /// A new recording of @p owner in @p file (a bare file name).
    QFuture<bool> begin(const QString &file, const QString &owner, qint64 createdMs);
    QFuture<bool> setDuration(const QString &file, int seconds);
    /// The format the recording is sent with; nothing for a plain transcript.
    QFuture<bool> setFormat(const QString &file, const std::optional<Json> &format);
    /// The recording became the note @p noteId.
    QFuture<bool> linkNote(const QString &file, const QString &noteId);
    /// The linked note is kept (in the pending-notes file at least).
    QFuture<bool> settle(const QString &file);
    /// Clears the link to a note that was never kept, so the recording is sent again.
    QFuture<bool> unlinkNote(const QString &file);
    /// Stops automatic retries of @p file and says why (empty: retries go on).
    QFuture<bool> setFailure(const QString &file, const QString &failure);
    QFuture<bool> forget(const QString &file);
    /// Hands the rows of @p from (an unknown user's sign-in session) to @p to.
    void transferOwner(const QString &from, const QString &to);

    // Reads, of what the changes so far left.

    /// Starts reading the stored rows, unless they are read or being read; any use of the
    /// ledger starts it too.
    void startLoading();
    /// Whether the stored rows have been read; until then only rows changed in this run show.
    bool isLoaded() const { return m_loaded; }
    /// The rows of @p owner, oldest first.
    std::vector<Entry> entriesOf(const QString &owner);
    std::optional<Entry> entry(const QString &file);

    /// True once every change made so far is on disk; false when @p timeout passed first.
    QCoro::Task<bool> flushed(std::chrono::milliseconds timeout);
    /// How many changed rows wait to be written.
    int pendingCount() const { return int(m_queue.size()); }
    /// Forgets every row and change not yet written, as the end of the process would; the next
    /// use reads the database again. For tests.
    void abandon();

Q_SIGNALS:
    /// The stored rows have been read.
    void loaded();
    /// A row was written.
    void written();
    /// Every change so far is on disk.
    void drained();

private:
    RecordingLedger();
    ~RecordingLedger() override;

    struct Write
    {
        QString file;
        std::optional<Entry> row; ///< nothing: the row goes
        std::vector<std::shared_ptr<QPromise<bool>>> promises;
        /// The serial of the first change it carries.
        quint64 serial = 0;
        /// Under way on the writer thread: later changes queue behind it.
        bool writing = false;
    };

    QCoro::Task<> load();
    QFuture<bool> change(const QString &file, const std::function<void(Entry &)> &edit);
    QFuture<bool> put(const QString &file, std::optional<Entry> row);
    QCoro::Task<> drain();

    QThreadPool m_writer;
    std::map<QString, Entry> m_rows;
    /// Rows changed since reading began: what was read of them is older.
    QSet<QString> m_changedWhileLoading;
    /// Owners handed on before the rows were read: rows read with the first go to the second.
    std::map<QString, QString> m_transfers;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_draining = false;
    std::deque<Write> m_queue;
    quint64 m_serial = 0;
    /// Bumped by abandon(): work begun before it leaves nothing behind.
    quint64 m_generation = 0;
};

} // namespace voxaly
