#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <map>
#include <optional>
#include <vector>

namespace voxaly {

/// Notes not stored yet, kept in a small file beside the database (one JSON object a line) so
/// that neither a busy database nor a crash loses them. A line is on disk (flushed and synced)
/// before the write it stands for is tried; the last line of a key is the one that counts.
/// File work runs on a thread of its own; the object itself is used on the UI thread only.
class NoteJournal
{
public:
    enum class State {
        Held, ///< waiting for its owner to become known
        Add,  ///< to be stored under `owner` (none: stored for no one)
        Drop, ///< deleted before it was known to be stored
    };
    struct Entry
    {
        /// The note's pending-notes key, or rowKey() of a stored row that has none.
        QString key;
        State state = State::Add;
        std::optional<QString> owner;
        /// The sign-in session a held note belongs to; only that session can claim it.
        std::optional<QString> session;
        QString json;
        /// The note's id; a row found by its position must still hold it.
        QString noteId;
    };

    /// The key of a change to the stored row at @p position that has no pending-notes key.
    static QString rowKey(qint64 position);
    /// The position a key made by rowKey names; 0 for any other key.
    static qint64 positionOfRowKey(const QString &key);

    NoteJournal();
    ~NoteJournal();

    /// The file, `notes-pending.jsonl` in the application's data folder.
    static QString path();

    /// Records @p entry; the future finishes once the line is on disk (true) or could not be
    /// written (false: the change is then only as safe as the database makes it).
    QFuture<bool> record(Entry entry);
    /// The entry of @p key is done with (stored, or its removal stored).
    void settle(const QString &key);
    /// Rewrites the file with the entries still open, or removes it when there are none.
    QFuture<void> compact();
    /// The open entries in the file, in the order they were first recorded; read once, then
    /// kept as the open entries of this run.
    QCoro::Task<std::vector<Entry>> recover();
    /// Forgets the open entries without touching the file, as the end of the process would.
    void forget();

    const std::map<QString, Entry> &open() const { return m_open; }

private:
    QThreadPool m_disk;
    std::map<QString, Entry> m_open;
    std::vector<QString> m_order; ///< keys of m_open in recording order
};

} // namespace voxaly
