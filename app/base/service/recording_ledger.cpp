/*
 * Keeps the recording rows in memory and mirrors them to SQLite through a single writer thread. A
 * change edits m_rows, then put() queues the whole row and drain() sends the queue out one write
 * at a time, retrying until each is stored. load() reads the table in the background and merges it
 * beneath whatever changed meanwhile. Both coroutines compare m_generation after every wait, which
 * lets abandon() cut them off. The members have no lock: only writeRow() and readRows() run on the
 * writer thread, and they touch none of them.
 */
#include "recording_ledger.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QPromise>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "logging.h"
#include "signal_wait.h"
#include "storage.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

bool run(QSqlQuery &query)
{
    if (query.exec())
        return true;
    qCWarning(lcStorage) << "Recording ledger statement failed:" << query.lastError().text();
    return false;
}

/// How long a write waits for another process's lock before it is tried again later.
constexpr int kBusyTimeoutMs = 1000;
// Failed attempts are spaced 50, 100, 200, 400, 800, 1600, 3200 and then 5000 ms apart, as
// doubling stops at the longest pause.
constexpr std::chrono::milliseconds kFirstPause(50);
constexpr std::chrono::milliseconds kLongestPause(5000);

// The null variant carries the string type and is stored as NULL, which entryOf() reads back as an
// absent value.
QVariant textOrNull(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>());
}

RecordingLedger::Entry entryOf(const QSqlQuery &query)
{
    RecordingLedger::Entry e;
    e.file = query.value(0).toString();
    e.owner = query.value(1).toString();
    e.createdMs = query.value(2).toLongLong();
    e.durationSeconds = query.value(3).toInt();
    if (!query.value(4).isNull()) {
        // With exceptions off, broken text gives a discarded value, which is not an object: the
        // row then loads without a format instead of stopping the whole read.
        Json format = Json::parse(query.value(4).toString().toStdString(), nullptr, false);
        if (format.is_object())
            e.format = std::move(format);
    }
    if (!query.value(5).isNull())
        e.noteId = query.value(5).toString();
    e.failure = query.value(6).toString();
    e.settled = query.value(7).toBool();
    return e;
}

// The order matters twice: entryOf() reads columns by position, and writeRow() binds its eight
// values in this sequence. A new column has to be added in all three places and in ensureTable().
const QString kColumns = u"file, owner, created_ms, duration_s, format, note_id, failure, settled"_s;

/// Writes @p row as the whole row of @p file, or removes the row when there is none.
bool writeRow(const QString &file, const std::optional<RecordingLedger::Entry> &row)
{
    QSqlDatabase db = Storage::threadDatabase(kBusyTimeoutMs);
    if (!db.isOpen() || !RecordingLedger::ensureTable(db))
        return false;
    QSqlQuery query(db);
    if (!row) {
        query.prepare(u"DELETE FROM recordings WHERE file = ?"_s);
        query.addBindValue(file);
        return run(query);
    }
    // The file is the primary key, so writing the same row twice leaves one row and drain() can
    // repeat an attempt freely.
    query.prepare(u"INSERT OR REPLACE INTO recordings ("_s + kColumns +
                  u") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s);
    query.addBindValue(row->file);
    // A recording made while no one is known (nobody signed in) belongs to no one: an empty
    // owner, never a missing one, which the table refuses and which would hold up every write
    // queued behind it.
    query.addBindValue(row->owner.isNull() ? u""_s : row->owner);
    query.addBindValue(row->createdMs);
    query.addBindValue(row->durationSeconds);
    query.addBindValue(
        textOrNull(row->format ? std::optional(QString::fromStdString(row->format->dump())) : std::nullopt));
    query.addBindValue(textOrNull(row->noteId));
    query.addBindValue(textOrNull(row->failure.isEmpty() ? std::nullopt : std::optional(row->failure)));
    query.addBindValue(row->settled ? 1 : 0);
    return run(query);
}

// Nothing means the read failed and load() tries again; an empty vector is a table without usable
// rows.
std::optional<std::vector<RecordingLedger::Entry>> readRows()
{
    QSqlDatabase db = Storage::threadDatabase(kBusyTimeoutMs);
    if (!db.isOpen() || !RecordingLedger::ensureTable(db))
        return std::nullopt;
    QSqlQuery query(db);
    query.prepare(u"SELECT "_s + kColumns + u" FROM recordings"_s);
    if (!run(query))
        return std::nullopt;
    std::vector<RecordingLedger::Entry> rows;
    while (query.next()) {
        RecordingLedger::Entry e = entryOf(query);
        // A name that would lead out of the recordings folder was not written here.
        if (RecordingLedger::isPlainFileName(e.file))
            rows.push_back(std::move(e));
    }
    return rows;
}

QFuture<bool> ready(bool value)
{
    return QtFuture::makeReadyFuture(value);
}

} // namespace

RecordingLedger::RecordingLedger()
{
    // One writer thread: rows are written in the order they were changed.
    m_writer.setMaxThreadCount(1);
}

RecordingLedger::~RecordingLedger()
{
    // Work already handed to the thread finishes here, but changes still waiting in m_queue are
    // not written; await flushed() first if they matter.
    m_writer.waitForDone();
}

RecordingLedger &RecordingLedger::instance()
{
    // Owned by the application object, so that its thread ends before the application does.
    static QPointer<RecordingLedger> ledger;
    // The pointer turns null when the application object deletes the ledger, so a later call makes
    // a new one instead of using a dead one.
    if (!ledger) {
        ledger = new RecordingLedger;
        ledger->setParent(QCoreApplication::instance());
    }
    return *ledger;
}

void RecordingLedger::startLoading()
{
    if (m_loaded || m_loading)
        return;
    // Set before load() starts, so that further calls start no second read and put() notes changed
    // files from the first moment.
    m_loading = true;
    detach(load());
}

QCoro::Task<> RecordingLedger::load()
{
    // The ledger may be destroyed or abandoned during any wait below, so self and the generation
    // are checked before a member is touched again.
    QPointer<RecordingLedger> self(this);
    const quint64 generation = m_generation;
    std::chrono::milliseconds pause = kFirstPause;
    std::optional<std::vector<Entry>> rows;
    for (;;) {
        QFuture<std::optional<std::vector<Entry>>> reading = QtConcurrent::run(&m_writer, &readRows);
        rows = co_await reading;
        if (!self || self->m_generation != generation)
            co_return;
        if (rows)
            break;
        // Another process holds the database: the rows are read once it lets go.
        co_await QCoro::sleepFor(pause);
        if (!self || self->m_generation != generation)
            co_return;
        pause = std::min(pause * 2, kLongestPause);
    }
    for (Entry &row : *rows) {
        // What this run changed meanwhile is newer than what was read.
        if (m_changedWhileLoading.contains(row.file))
            continue;
        const QString file = row.file;
        // With a transfer from "s1" to "u7" noted, a row read with owner "s1" is kept under "u7"
        // and queued, so that the database follows.
        const auto transfer = m_transfers.find(row.owner);
        const bool transferred = transfer != m_transfers.end();
        if (transferred)
            row.owner = transfer->second;
        m_rows[file] = std::move(row);
        if (transferred)
            put(file, m_rows[file]);
    }
    // put() in the loop above still adds to this set, as m_loading is true; files are unique in
    // the table, so that never makes the loop skip a row.
    m_changedWhileLoading.clear();
    m_transfers.clear();
    m_loading = false;
    m_loaded = true;
    Q_EMIT loaded();
}

// Queues the state to store for a file; the caller has already updated m_rows. The future is
// completed by drain() once the row is on disk, or with false by abandon().
QFuture<bool> RecordingLedger::put(const QString &file, std::optional<Entry> row)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    if (m_loading)
        m_changedWhileLoading.insert(file);
    // A change of a row whose write still waits replaces that write: only the last state counts.
    const auto waiting = std::find_if(m_queue.rbegin(), m_queue.rend(),
                                      [&file](const Write &write) { return write.file == file; });
    // Searching from the back finds the newest entry of the file. Three setDuration() calls during
    // a write of that row leave two entries: the one under way, and one with the last duration and
    // three promises.
    if (waiting != m_queue.rend() && !waiting->writing) {
        waiting->row = std::move(row);
        waiting->promises.push_back(std::move(promise));
    } else {
        // Only a new entry takes a serial. A merged change goes by the serial of the write it
        // joined, which is never later than the change itself, so flushed() covers it.
        m_queue.push_back(Write{file, std::move(row), {std::move(promise)}, ++m_serial});
    }
    detach(drain());
    return future;
}

QCoro::Task<> RecordingLedger::drain()
{
    // One drain at a time keeps the writes in queue order; the running one also picks up what
    // put() appends.
    if (m_draining)
        co_return;
    QPointer<RecordingLedger> self(this);
    const quint64 generation = m_generation;
    m_draining = true;
    std::chrono::milliseconds pause = kFirstPause;
    while (!m_queue.empty()) {
        Write &head = m_queue.front();
        // The writer gets a copy of the row, so from here a newer change must not be merged into
        // this entry: it would be taken for stored without having been written.
        head.writing = true;
        QFuture<bool> writing = QtConcurrent::run(&m_writer, &writeRow, head.file, head.row);
        const bool stored = co_await writing;
        if (!self || self->m_generation != generation)
            co_return;
        if (stored) {
            // The entry leaves the queue before its promises finish and written() is emitted,
            // because flushed() looks at the queue again on that signal.
            const Write done = std::move(m_queue.front());
            m_queue.pop_front();
            for (const auto &promise : done.promises) {
                promise->addResult(true);
                promise->finish();
            }
            pause = kFirstPause;
            Q_EMIT written();
            continue;
        }
        // The entry accepts merged changes again during the pause, so the next attempt writes the
        // newest state.
        m_queue.front().writing = false;
        qCInfo(lcStorage) << "The recordings list could not be written; trying again in" << pause.count()
                          << "ms";
        co_await QCoro::sleepFor(pause);
        if (!self || self->m_generation != generation)
            co_return;
        pause = std::min(pause * 2, kLongestPause);
    }
    // No wait lies between finding the queue empty and this reset, so no change can be queued in
    // between and left without a drain.
    m_draining = false;
    Q_EMIT drained();
}

QFuture<bool> RecordingLedger::change(const QString &file, const std::function<void(Entry &)> &edit)
{
    startLoading();
    // Only rows in memory can be edited: before loading ends, one stored by an earlier run is not
    // found and the answer is false.
    const auto it = m_rows.find(file);
    if (it == m_rows.end())
        return ready(false);
    edit(it->second);
    return put(file, it->second);
}

bool RecordingLedger::ensureTable(QSqlDatabase db)
{
    QSqlQuery query(db);
    // Runs ahead of each ledger read and write. An existing table is left as it is, so a column
    // added here does not reach databases that already have the table.
    query.prepare(u"CREATE TABLE IF NOT EXISTS recordings (file TEXT PRIMARY KEY NOT NULL, "
                  "owner TEXT NOT NULL, created_ms INTEGER NOT NULL, duration_s INTEGER NOT NULL DEFAULT 0, "
                  "format TEXT, note_id TEXT, failure TEXT, settled INTEGER NOT NULL DEFAULT 0)"_s);
    return run(query);
}

bool RecordingLedger::isPlainFileName(const QString &file)
{
    // "a.wav" passes; "..", "../a.wav" and names with a backslash do not, whatever the platform.
    return !file.isEmpty() && file != u"."_s && file != u".."_s && !file.contains(u'/') &&
           !file.contains(u'\\') && !file.contains(QChar(0));
}

QFuture<bool> RecordingLedger::begin(const QString &file, const QString &owner, qint64 createdMs)
{
    if (!isPlainFileName(file))
        return ready(false);
    startLoading();
    Entry row;
    row.file = file;
    row.owner = owner;
    row.createdMs = createdMs;
    // Starting again under a name already in use replaces the old row, including its note link,
    // failure and settled mark.
    m_rows[file] = row;
    return put(file, std::move(row));
}

QFuture<bool> RecordingLedger::setDuration(const QString &file, int seconds)
{
    return change(file, [seconds](Entry &e) { e.durationSeconds = seconds; });
}

QFuture<bool> RecordingLedger::setFormat(const QString &file, const std::optional<Json> &format)
{
    return change(file, [&format](Entry &e) { e.format = format; });
}

QFuture<bool> RecordingLedger::linkNote(const QString &file, const QString &noteId)
{
    return change(file, [&noteId](Entry &e) {
        e.noteId = noteId;
        e.failure.clear();
    });
}

QFuture<bool> RecordingLedger::settle(const QString &file)
{
    return change(file, [](Entry &e) {
        e.settled = true;
        e.failure.clear();
    });
}

QFuture<bool> RecordingLedger::unlinkNote(const QString &file)
{
    // Only the link goes; settled and failure stay as they were.
    return change(file, [](Entry &e) { e.noteId.reset(); });
}

QFuture<bool> RecordingLedger::setFailure(const QString &file, const QString &failure)
{
    return change(file, [&failure](Entry &e) { e.failure = failure; });
}

QFuture<bool> RecordingLedger::forget(const QString &file)
{
    startLoading();
    // The removal is queued even when no row is in memory, since one may be stored but not read
    // yet; the note put() makes of the file then keeps load() from bringing it back.
    m_rows.erase(file);
    return put(file, std::nullopt);
}

void RecordingLedger::transferOwner(const QString &from, const QString &to)
{
    startLoading();
    // Rows not read yet change hands as they are read.
    if (!m_loaded)
        m_transfers[from] = to;
    // put() copies the row and leaves m_rows alone, so queueing inside the loop does not disturb
    // the iteration.
    for (auto &[file, row] : m_rows) {
        if (row.owner == from) {
            row.owner = to;
            put(file, row);
        }
    }
}

std::vector<RecordingLedger::Entry> RecordingLedger::entriesOf(const QString &owner)
{
    startLoading();
    std::vector<Entry> entries;
    for (const auto &[file, row] : m_rows) {
        if (row.owner == owner)
            entries.push_back(row);
    }
    // The file name settles equal creation times, so the order is the same on every call.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.createdMs != b.createdMs ? a.createdMs < b.createdMs : a.file < b.file;
    });
    return entries;
}

std::optional<RecordingLedger::Entry> RecordingLedger::entry(const QString &file)
{
    startLoading();
    const auto it = m_rows.find(file);
    return it == m_rows.end() ? std::nullopt : std::optional(it->second);
}

QCoro::Task<bool> RecordingLedger::flushed(std::chrono::milliseconds timeout)
{
    QPointer<RecordingLedger> self(this);
    // The last serial given out marks the end of what is awaited: at 7, entries up to 7 hold the
    // call back and a new entry 8 does not.
    const quint64 target = m_serial;
    const QDeadlineTimer deadline(timeout);
    const auto waiting = [&self, target] {
        return std::any_of(self->m_queue.begin(), self->m_queue.end(),
                           [target](const Write &write) { return write.serial <= target; });
    };
    while (self && waiting()) {
        if (deadline.hasExpired())
            co_return false;
        auto next = nextSignal(self.data(), &RecordingLedger::written,
                               std::chrono::milliseconds(deadline.remainingTime()));
        co_await next;
    }
    co_return bool(self);
}

void RecordingLedger::abandon()
{
    // Raised before anything is cleared, so that load() and drain(), waking later, see another
    // generation and leave the new state alone.
    ++m_generation;
    // A write under way ends as it would have with the process: its outcome is not heard.
    m_writer.waitForDone();
    for (const Write &write : m_queue) {
        for (const auto &promise : write.promises) {
            promise->addResult(false);
            promise->finish();
        }
    }
    m_queue.clear();
    m_rows.clear();
    m_changedWhileLoading.clear();
    m_transfers.clear();
    m_loaded = false;
    m_loading = false;
    // Reset here because a cut-off coroutine returns without doing it, and the next put() could
    // then start no drain.
    m_draining = false;
}

} // namespace voxaly
