#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QQmlEngine>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "controller.h"
#include "coroutine_lock.h"
#include "note_list_model.h"
#include "note_store.h"
#include "transcript_model.h"

namespace voxaly {

/// The note store could not be read.
class NoteStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The signed-in user's notes: loaded from the note store, kept in the order of adding,
/// shown newest first through noteList, and written back change by change.
///
/// A change shows at once; the note store writes it off the UI thread and, while the database
/// is busy, keeps it (notes added are also kept in the pending-notes file) until it can. Notes
/// added while the user's id is not known yet ("0" after sign-in, until the profile arrives)
/// are held, shown but stored under no one, until the id arrives; they then go to that user,
/// or, when the session ends first, are stored as notes shown to no one.
class NoteController : public Controller
{
    Q_OBJECT
    /// @brief The signed-in user's id; empty while it is not known.
    Q_PROPERTY(QString userId READ userIdText NOTIFY userIdChanged)
    /// @brief How many changes are not stored yet (writes queued, notes held for their owner).
    Q_PROPERTY(int pendingWrites READ pendingWrites NOTIFY pendingWritesChanged)
    /// @brief True while changes wait: the database refused them for now, or the user's id is
    /// not known yet. They are kept and stored as soon as they can be.
    Q_PROPERTY(bool storeWaiting READ storeWaiting NOTIFY storeWaitingChanged)
    /// @brief The notes list, newest first. Rows change in place; the object stays.
    Q_PROPERTY(voxaly::NoteListModel *noteList READ noteList CONSTANT)
    /// @brief True while notes are being loaded.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    using NotePtr = NoteListModel::NotePtr;

    NoteController();
    ~NoteController() override;

    /// The process-wide instance, registered on first use.
    static NoteController *global();

    const std::optional<QString> &userId() const { return m_userId; }
    QString userIdText() const { return m_userId.value_or(QString()); }
    NoteListModel *noteList() { return &m_noteList; }
    bool loading() const { return m_loading; }
    int pendingWrites() const { return m_pendingWrites; }
    bool storeWaiting() const { return m_storeWaiting; }

    /// The working copy, oldest added first, every record read (which costs time for a long
    /// list; userNoteCount and userNoteAt do not).
    std::vector<std::shared_ptr<const TranscriptModel>> userNotes() const;
    std::size_t userNoteCount() const { return m_userNotes.size(); }
    /// The note at @p index of the working copy, oldest added first.
    const NotePtr &userNoteAt(std::size_t index) const { return m_userNotes.at(index).note; }

    /// Reads the stored user id, then the notes. A change of user first settles the notes held
    /// for an unknown one (see the class).
    QCoro::Task<> loadUserIdAndNotes();
    /// Stamps @p note with the user id and adds it last; it shows at once. Completes once the
    /// note is safe in the pending-notes file (or, when that cannot be written, stored); storing
    /// it follows, however long the database stays busy. Without a known user id the note is
    /// held for its owner. Throws NoteStoreError when the note is not on disk within durableWait.
    QCoro::Task<> addNote(TranscriptModel note);
    /// Who what is made now belongs to: the signed-in user's id, or, until that is known,
    /// sessionOwner() of the sign-in; empty when no one is signed in.
    QString currentOwner() const;
    /// The owner of what is made in sign-in session @p session before its user is known.
    static QString sessionOwner(const QString &session);
    /// Whether @p owner is the current one: the signed-in user, or their sign-in session.
    bool isCurrentOwner(const QString &owner) const;
    /// Keeps @p note for @p owner, as currentOwner() named them when the work began: like
    /// addNote while they are the current owner, otherwise stored for them out of this user's
    /// sight. False, with nothing stored, for a sign-in that ended before its user was known.
    /// Throws as addNote.
    QCoro::Task<bool> addNoteFor(TranscriptModel note, QString owner);
    /// Replaces the first note with @p note's id; does nothing when there is none. Completes,
    /// and posts "Note Updated", once the change is on disk (in the pending-notes file, or else
    /// stored); throws NoteStoreError when it could be neither within durableWait.
    QCoro::Task<> updateNote(TranscriptModel note);
    /// Removes every note with @p id; completes and throws as updateNote.
    QCoro::Task<> deleteNote(QString id);
    /// How long a change whose pending-notes line could not be written waits for the database
    /// before it is reported as not saved.
    void setDurableWait(std::chrono::milliseconds wait) { m_durableWait = wait; }
    /// A fresh copy of the user's stored note with @p id, read from the store.
    QCoro::Task<std::optional<TranscriptModel>> getTranscriptByIdFromStorage(std::optional<QString> id);
    /// The working copy's note with @p id, if there is one.
    std::optional<TranscriptModel> noteWithId(const QString &id) const;
    /// Changes the working copy's note with @p id without storing it (typing before a save).
    void editInMemory(const QString &id, const std::function<void(TranscriptModel &)> &edit);
    /// Applies @p edit to the note with @p id as the store now holds it, then stores it like
    /// updateNote. A screen that saves one field thus keeps what its other parts stored since
    /// it opened. Does nothing for a note that is not stored.
    QCoro::Task<> updateStoredNote(QString id, std::function<void(TranscriptModel &)> edit);
    /// The note with @p id as the store holds it once the patches asked for so far are written.
    QCoro::Task<std::optional<TranscriptModel>> storedNoteAfterEdits(QString id);
    /// Shows the working copy, newest first.
    void fetchNotes();
    /// Completes once no load is running: the working copy then holds every stored note of the
    /// user, not only the pages read so far.
    QCoro::Task<> fullyLoaded();
    /// How many rows a load reads at a time: @p first for the newest page, which shows on its
    /// own, then pages growing fourfold up to @p rest. For tests, which page a few thousand rows.
    void setPageSizes(int first, int rest)
    {
        m_firstPageSize = std::max(first, 1);
        m_pageSize = std::max(rest, m_firstPageSize);
    }

    /// The notes of a search, best match first, taken from the working copy.
    struct Found
    {
        std::vector<NotePtr> notes;
        /// Changes to this user's notes were still queued: a search once they are stored may
        /// find others.
        bool behind = false;
    };
    /// The signed-in user's notes whose title, transcript or summary holds every word of
    /// @p words (see NoteStore::searchOf), at most @p limit; nothing when the store failed.
    QCoro::Task<std::optional<Found>> searchNotes(QString words, int limit);

    /// @brief Reloads the user id and notes; `loading` stays true until they are shown.
    Q_INVOKABLE void refresh();
    /// @brief Adds a note given in its JSON form (an object).
    Q_INVOKABLE void addNoteJson(const QJSValue &json);
    /// @brief Updates a note given in its JSON form (an object).
    Q_INVOKABLE void updateNoteJson(const QJSValue &json);
    /// @brief Removes every note with @p id.
    Q_INVOKABLE void removeNote(const QString &id);
    /// @brief Stores @p summary as the summary of the note with @p id as the store holds it,
    /// without waiting (the editors' and the checklist's save).
    Q_INVOKABLE void storeSummary(const QString &id, const QString &summary);
    /// @brief The current note with @p id in its JSON form (members in the record's order), or an
    /// empty object.
    Q_INVOKABLE QVariant noteById(const QString &id) const;

    /// Reads a stored text into a note; nothing (and a log line) when it cannot be read.
    static std::optional<TranscriptModel> readNote(const QString &json);
    static std::optional<TranscriptModel> readNote(const QByteArray &utf8);
    /// The store's view of a note: its owner, id and JSON text.
    static NoteStore::Record recordOf(const TranscriptModel &note);

Q_SIGNALS:
    void userIdChanged();
    void loadingChanged();
    /// A note was updated; posted as a system notification.
    void noteUpdated(const QString &title, const QString &body);
    void pendingWritesChanged();
    void storeWaitingChanged();
    /// Notes could not be stored yet and are kept until they can; the interface tells the user.
    void storeDelayed(const QString &title, const QString &text);

private:
    /// One patch of a stored note at a time, so that two quick saves land in their order.
    CoroutineLock m_storedEditLock;

    struct Entry
    {
        NoteStore::SlotPtr slot; ///< where the note is stored
        /// The entry's place in the working copy, which is sorted by it: a loaded row's
        /// position, or one past the highest for a note added since.
        qint64 order = 0;
        NotePtr note;      ///< holds the stored text while the note is as it was loaded
        bool held = false; ///< waiting for its owner's id
        /// The note as stored or queued to be, when typing not yet saved has changed `note`.
        NotePtr saved = nullptr;

        const NotePtr &savedNote() const { return saved ? saved : note; }
    };
    /// The note with @p id as the store holds it once its queued writes are in.
    std::optional<TranscriptModel> savedNoteWithId(const QString &id) const;

    /// Reads the notes of the current user; the caller has counted it in m_loadsRunning.
    QCoro::Task<> _loadAllNotes();
    /// Entries for stored @p rows read after write @p seen, oldest first, with the writes
    /// queued or stored since replayed onto them; @p newest: the rows are the newest page, so
    /// the notes added since that are not among them come after them. @p skipped counts the
    /// rows that cannot be read.
    std::vector<Entry> entriesOfRows(std::vector<NoteStore::Row> rows, quint64 seen, bool newest,
                                     int &skipped);
    /// Puts the entries of one page of rows (positions from @p low up to @p high, or all above
    /// @p low for the newest page) in place of what the working copy holds there.
    int mergePage(NoteStore::Snapshot page, qint64 low, qint64 high, bool newest);
    /// Takes rows that the running load has not reached yet (search hits) into the working
    /// copy, at their place; their notes, or null for one removed since @p seen.
    std::vector<NotePtr> takeAhead(std::vector<NoteStore::Row> rows, quint64 seen);

    // The working copy and what shows it, kept in step.
    std::size_t indexOfOrder(qint64 order) const;
    int rowOf(std::size_t index) const { return int(m_userNotes.size() - 1 - index); }
    /// The indexes of the entries of note @p id, first (oldest) first.
    std::vector<std::size_t> indexesOfId(const QString &id) const;
    void indexEntry(const Entry &entry);
    void unindexEntry(const Entry &entry);
    void rebuildIndex();
    /// Adds @p entry after every other (a note added now).
    void appendEntry(Entry entry);
    void eraseEntry(std::size_t index);
    void setEntryNote(std::size_t index, NotePtr note);
    /// Replaces entries [@p begin, @p end) by @p entries, which belong there in the order.
    void replaceEntries(std::size_t begin, std::size_t end, std::vector<Entry> entries);
    /// Forgets the working copy, as a change of user does.
    void clearEntries();
    /// True once the change journaled by @p journaled is on disk: its line written, or else the
    /// write with @p serial (0: none) stored.
    QCoro::Task<bool> madeDurable(QFuture<bool> journaled, quint64 serial);
    /// Completes once madeDurable says so; otherwise tells the user and throws NoteStoreError
    /// with @p failure.
    QCoro::Task<> keepDurable(QFuture<bool> journaled, quint64 serial, const char *failure);
    /// The pending-notes key that the changes of @p entry's note are recorded under.
    static QString journalKeyOf(const Entry &entry);
    QCoro::Task<> recoverPendingNotes();
    /// Takes @p id (nothing: not known) and @p session as the current user, settling held notes.
    void followUser(std::optional<QString> id, std::optional<QString> session);
    /// Queues the held notes for storing under @p owner (nothing: shown to no one).
    void releaseHeld(const std::optional<QString> &owner);
    void setUserId(std::optional<QString> id);
    void setLoading(bool loading);
    void updatePending();
    void postNoteUpdatedNotification();

    std::optional<QString> m_userId;
    std::optional<QString> m_session;
    bool m_userRead = false;
    std::deque<Entry> m_userNotes;
    /// The orders of each note id's entries.
    std::unordered_multimap<QString, qint64> m_orderOfId;
    qint64 m_topOrder = 0;
    /// The lowest position the loads of this user have read down to: rows below it are not in
    /// the working copy yet (at most as search hits).
    qint64 m_frontier = std::numeric_limits<qint64>::max();
    int m_firstPageSize = 200;
    int m_pageSize = 5000;
    NoteListModel m_noteList;
    bool m_loading = false;
    bool m_migrated = false;
    bool m_storeWaiting = false;
    bool m_busyAnnounced = false;
    bool m_heldAnnounced = false;
    int m_pendingWrites = 0;
    quint64 m_loadSerial = 0;
    int m_loadsRunning = 0;
    std::chrono::milliseconds m_durableWait{10000};
};

/// QML's NoteController: the registered instance, never one of QML's own making.
struct NoteControllerInQml
{
    Q_GADGET
    QML_FOREIGN(voxaly::NoteController)
    QML_NAMED_ELEMENT(NoteController)
    QML_SINGLETON
public:
    static NoteController *create(QQmlEngine *, QJSEngine *)
    {
        return qmlSingleton(NoteController::global());
    }
};

} // namespace voxaly
