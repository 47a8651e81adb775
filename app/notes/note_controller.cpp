/*
 * Keeps the notes of the current user as a working copy, oldest first, and shows it newest first
 * through m_noteList. A load follows the stored user id, recovers the pending-notes file once,
 * migrates old data and then reads pages, replaying unstored writes onto each. A change shows at
 * once, gets a journal line and, unless the note is held for an unknown user, a queued database
 * write; its task fails if neither is confirmed. m_userNotes, m_orderOfId and m_noteList describe
 * the same notes and have to change together.
 */
#include "note_controller.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QFuture>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "controller_registry.h"
#include "logging.h"
#include "notification_service.h"
#include "preferences_util.h"
#include "qml_value.h"
#include "signal_wait.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

// Values from QML can have any shape, and fromJson throws on what it cannot read; both cases are
// logged and become nothing, so callers need just one test.
std::optional<TranscriptModel> noteFromScript(const QJSValue &value)
{
    const Json json = qmlvalue::fromScript(value);
    if (!json.is_object()) {
        qCWarning(lcNotes) << "A note handed in is not an object; it is ignored";
        return std::nullopt;
    }
    try {
        return TranscriptModel::fromJson(json);
    } catch (const std::exception &e) {
        qCWarning(lcNotes) << "A note handed in cannot be read; it is ignored:" << e.what();
        return std::nullopt;
    }
}

const QString kDelayedTitle = u"Note kept on this computer"_s;
const QString kBusyText = u"The notes database is busy; this note will be stored as soon as it is free."_s;
const QString kUnsavedTitle = u"Change not saved yet"_s;
const QString kUnsavedText =
    u"This computer could not save the change to disk. Keep the app open: it will be "
    u"stored as soon as the notes database takes it."_s;
const QString kOwnerText =
    u"Your account details are still loading; this note will be stored in your account as soon as they arrive."_s;

// The key names the note in the journal while it has no row yet. Rows can carry the same key,
// which is how a later load recognises a note that had already been stored.
NoteStore::SlotPtr pendingSlot()
{
    auto slot = std::make_shared<NoteStore::Slot>();
    slot->key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return slot;
}

} // namespace

NoteController::NoteController()
{
    NoteStore &store = NoteStore::instance();
    // Both signals lead to one method that works everything out anew, so it does not matter which
    // of them comes first or whether one comes twice.
    connect(&store, &NoteStore::pendingCountChanged, this, &NoteController::updatePending);
    connect(&store, &NoteStore::waitingChanged, this, &NoteController::updatePending);
    // The stored id changes at sign-in, when the profile arrives and at sign-out.
    connect(&UserIdNotifier::instance(), &UserIdNotifier::userIdChanged, this,
            [this] { detach(loadUserIdAndNotes()); });
    connect(this, &NoteController::noteUpdated, this, [](const QString &title, const QString &body) {
        detach(NotificationService::showNotification(title, body));
    });
}

NoteController::~NoteController() = default;

NoteController *NoteController::global()
{
    // Never released: screens and the recorder share one working copy for the whole run.
    return ControllerRegistry::instance().ensure<NoteController>(true);
}

// Oldest first, the order of the working copy and the reverse of what the list model shows.
std::vector<std::shared_ptr<const TranscriptModel>> NoteController::userNotes() const
{
    std::vector<std::shared_ptr<const TranscriptModel>> notes;
    notes.reserve(m_userNotes.size());
    for (const Entry &entry : m_userNotes)
        notes.push_back(entry.note->shared());
    return notes;
}

std::optional<TranscriptModel> NoteController::readNote(const QString &json)
{
    return readNote(json.toUtf8());
}

// Text that does not parse, a value that is not an object and fields fromJson rejects all end as
// nothing, so one bad row cannot stop a page from loading.
std::optional<TranscriptModel> NoteController::readNote(const QByteArray &utf8)
{
    try {
        const Json value = Json::parse(utf8.constData(), utf8.constData() + utf8.size());
        if (!value.is_object()) {
            qCWarning(lcNotes) << "A stored note is not a JSON object; it is skipped";
            return std::nullopt;
        }
        return TranscriptModel::fromJson(value);
    } catch (const std::exception &e) {
        qCWarning(lcNotes) << "A stored note cannot be read; it is skipped:" << e.what();
        return std::nullopt;
    }
}

// Owner and id are taken from the note, so userId must be set before the call. The text also
// serves as a comparison: entriesOfRows uses it to tell whether the shown item is what a queued
// write stores.
NoteStore::Record NoteController::recordOf(const TranscriptModel &note)
{
    return NoteStore::Record{note.userId, note.id, QString::fromStdString(note.toJson().dump())};
}

void NoteController::setUserId(std::optional<QString> id)
{
    if (m_userId == id)
        return;
    m_userId = std::move(id);
    Q_EMIT userIdChanged();
}

// fullyLoaded sleeps on this signal, so the member is changed first and the signal sent only for a
// real change.
void NoteController::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

// Held notes have no database write queued, so they are added to the store's count: 2 queued and 1
// held give 3. The two reasons for waiting are announced through separate flags, because a busy
// database and an unknown user have different messages and can start and end independently.
void NoteController::updatePending()
{
    const NoteStore &store = NoteStore::instance();
    // Notes are held only while no user is known, and then the working copy holds little else.
    const int held = m_userId ? 0
                              : int(std::count_if(m_userNotes.begin(), m_userNotes.end(),
                                                  [](const Entry &e) { return e.held; }));
    const int pending = store.pendingCount() + held;
    if (pending != m_pendingWrites) {
        m_pendingWrites = pending;
        Q_EMIT pendingWritesChanged();
    }
    const bool busy = store.waiting();
    const bool waiting = busy || held > 0;
    if (waiting != m_storeWaiting) {
        m_storeWaiting = waiting;
        Q_EMIT storeWaitingChanged();
    }
    // Told once per stretch of waiting, not at every try.
    if (busy != m_busyAnnounced) {
        m_busyAnnounced = busy;
        if (busy)
            Q_EMIT storeDelayed(kDelayedTitle, kBusyText);
    }
    if ((held > 0) != m_heldAnnounced) {
        m_heldAnnounced = held > 0;
        if (held > 0)
            Q_EMIT storeDelayed(kDelayedTitle, kOwnerText);
    }
}

QCoro::Task<> NoteController::loadUserIdAndNotes()
{
    // The controller may be destroyed during a co_await; the QPointer is then null, and it is
    // tested before members are touched again.
    QPointer<NoteController> self(this);
    std::optional<QString> id = co_await PreferencesUtil::getUserId();
    if (!self)
        co_return;
    // Loading from before the user changes: whoever follows the user waits for the notes, and
    // does not take the emptied list (of a restart, before recovery) for the stored one.
    ++m_loadsRunning;
    setLoading(true);
    self->followUser(PreferencesUtil::isKnownUserId(id) ? id : std::nullopt, PreferencesUtil::userSession());
    co_await self->_loadAllNotes();
}

// Switches the working copy to another user or session, and does nothing when both are unchanged.
// Suppose notes are held in session S with no user known: if user 7 then appears within S, they
// become 7's; if S has ended and 7 appears in session T, they are stored for no one.
void NoteController::followUser(std::optional<QString> id, std::optional<QString> session)
{
    // Notes are held only while no user is known.
    const bool holding = !m_userId && std::any_of(m_userNotes.begin(), m_userNotes.end(),
                                                  [](const Entry &e) { return e.held; });
    if (m_userRead && id == m_userId && session == m_session)
        return;
    if (m_userRead || holding) {
        // Held notes go to the user this very session turned out to be, never to a later one.
        const bool claimed = id && !m_userId && m_session && session == m_session;
        releaseHeld(claimed ? id : std::nullopt);
        // When the user stays the same and only the session differs, the loaded notes remain valid
        // and are kept.
        if (id != m_userId)
            clearEntries();
    }
    m_userRead = true;
    // Changed only now: the claim above compares the old session with the new one, and releaseHeld
    // writes the old one into its journal lines.
    m_session = std::move(session);
    setUserId(std::move(id));
    updatePending();
}

// Turns held notes into ordinary appends for the given owner, or for no one when it is empty. Each
// keeps its key, so the new journal line refers to the same note as its Held line did.
void NoteController::releaseHeld(const std::optional<QString> &owner)
{
    NoteStore &store = NoteStore::instance();
    for (const Entry &entry : m_userNotes) {
        if (!entry.held)
            continue;
        TranscriptModel note = entry.note->note();
        note.userId = owner;
        NoteStore::Record record = recordOf(note);
        QFuture<bool> journaled = store.journal().record(NoteJournal::Entry{
            entry.slot->key, NoteJournal::State::Add, owner, m_session, record.json, record.id});
        store.queueAppend(entry.slot, std::move(record), QFuture<void>(journaled));
    }
    if (!owner && std::any_of(m_userNotes.begin(), m_userNotes.end(), [](const Entry &e) { return e.held; }))
        qCInfo(lcNotes) << "The session ended before its user was known; its notes are kept for no one";
    const std::size_t before = m_userNotes.size();
    // Claimed notes are taken out as well. They are now queued writes, and the load that follows
    // brings them back by replaying those writes onto its newest page.
    std::erase_if(m_userNotes, [](const Entry &entry) { return entry.held; });
    if (m_userNotes.size() != before) {
        rebuildIndex();
        fetchNotes();
    }
}

// Turns the lines an earlier run left in the journal back into work. A Drop becomes a removal and
// an Add a replacement or an append. What remains was held: it is held again if its session is
// still the current one and the user still unknown, goes to the user if the session is current and
// the user known, and otherwise is stored for no one.
QCoro::Task<> NoteController::recoverPendingNotes()
{
    QPointer<NoteController> self(this);
    NoteStore &store = NoteStore::instance();
    // Set before the first wait, so that a second load starting while the file is being read does
    // not recover the same lines again.
    store.setRecovered();
    auto recovering = store.journal().recover();
    const std::vector<NoteJournal::Entry> entries = co_await recovering;
    if (!self)
        co_return;
    // The file is read on another thread, so it may already hold notes added in this run since:
    // those are in hand and must not come back a second time.
    std::unordered_set<QString> inHand;
    for (const Entry &entry : m_userNotes) {
        if (!entry.slot->key.isEmpty())
            inHand.insert(entry.slot->key);
    }
    for (const NoteJournal::Entry &line : entries) {
        // Matching by key covers notes still in the working copy; the store is asked too, since a
        // released note is out of the working copy but still queued.
        if (inHand.count(line.key) || store.isQueued(line.key))
            continue;
        auto slot = std::make_shared<NoteStore::Slot>();
        slot->key = line.key;
        // A change to a row stored before: found by its position while that still holds the note.
        const qint64 row = NoteJournal::positionOfRowKey(line.key);
        // A key made from a row number gives that number back; zero means the note had no row when
        // the line was written, so the slot keeps just its key.
        if (row) {
            slot->position.store(row);
            slot->storedId = line.noteId;
        }
        if (line.state == NoteJournal::State::Drop) {
            // A row number alone is not enough to delete by, since nothing tells whether the row
            // still holds the same note. Such a line is closed without removing anything.
            if (row && line.noteId.isEmpty())
                store.journal().settle(line.key);
            else
                store.queueRemove(line.owner, {slot});
            continue;
        }
        std::optional<TranscriptModel> note = readNote(line.json);
        if (!note) {
            // Closed, because the text would be just as unreadable at the next start.
            store.journal().settle(line.key);
            continue;
        }
        if (line.state == NoteJournal::State::Add) {
            if (row) {
                slot->storedId = note->id;
                store.queueReplace(slot, NoteStore::Record{line.owner, note->id, line.json});
            } else {
                store.queueAppend(slot, NoteStore::Record{line.owner, note->id, line.json});
            }
            continue;
        }
        const bool ours = line.session && line.session == m_session;
        if (ours && !m_userId) {
            appendEntry(Entry{slot, 0, std::make_shared<const NoteItem>(std::move(*note)), true});
            continue;
        }
        const std::optional<QString> owner = ours ? m_userId : std::nullopt;
        note->userId = owner;
        NoteStore::Record record = recordOf(*note);
        // Rewritten as an Add under the same key before the write is queued, so that a run ending
        // now leaves the decision about the owner in the file and the next start does not make it
        // again.
        QFuture<bool> journaled = store.journal().record(NoteJournal::Entry{
            line.key, NoteJournal::State::Add, owner, line.session, record.json, note->id});
        store.queueAppend(slot, std::move(record), QFuture<void>(journaled));
    }
    if (!entries.empty())
        qCInfo(lcNotes) << entries.size() << "notes from the pending-notes file are being stored";
    updatePending();
}

// Loads the notes of m_userId and returns when the list is complete, even if a newer load had to
// finish it. Throws NoteStoreError when a page cannot be read; the pages merged before that stay
// shown.
QCoro::Task<> NoteController::_loadAllNotes()
{
    QPointer<NoteController> self(this);
    NoteStore &store = NoteStore::instance();
    // Recovery comes before the first page, because the writes it queues are replayed onto the
    // pages as they are read.
    if (!store.recovered()) {
        co_await recoverPendingNotes();
        if (!self)
            co_return;
    }
    if (!m_migrated) {
        auto migrating = store.migrateLegacy([](const QString &json) -> std::optional<NoteStore::Record> {
            if (const auto note = readNote(json))
                return recordOf(*note);
            return std::nullopt;
        });
        const bool migrated = co_await migrating;
        if (!self)
            co_return;
        // Stays false after a failure, so the next load tries the migration again.
        self->m_migrated = migrated;
    }

    // Each load takes the next number. If load 4 is waiting for a page when load 5 starts, load 4
    // finds its number outdated after the wait and stops without merging what it read.
    const quint64 serial = ++m_loadSerial;
    const std::optional<QString> owner = m_userId;
    bool ok = true;
    int skipped = 0;
    if (owner) {
        // Newest first, a page at a time: the first page shows while the older ones are read.
        // Each page is read between two writes like a whole load, and gets the writes queued
        // or stored since replayed onto it; rows a page replaces keep their items when unchanged.
        qint64 below = std::numeric_limits<qint64>::max();
        int limit = m_firstPageSize;
        for (int index = 0;; ++index) {
            const bool newest = index == 0;
            // The second page also counts the rows, off this thread: the id index is then made
            // large enough at once instead of growing (and rehashing every entry) as pages come.
            auto reading = store.readPage(owner, below, limit, index == 1);
            std::optional<NoteStore::Snapshot> page = co_await reading;
            if (!self)
                co_return;
            // Another load (a change of user, a refresh) has taken over.
            if (serial != m_loadSerial || owner != m_userId)
                break;
            if (!page) {
                ok = false;
                break;
            }
            if (page->total > 0)
                m_orderOfId.reserve(std::size_t(page->total) + std::size_t(m_pageSize));
            // A short page is the last one. If the rows end exactly at the limit, one more read
            // returns an empty page, which is merged too and marks the whole range as loaded.
            const bool last = int(page->rows.size()) < limit;
            // Rows come newest first, so the last of them has the lowest position. The final page
            // reaches down to the minimum instead, which also clears older entries that the store
            // no longer has.
            const qint64 low = last ? std::numeric_limits<qint64>::min() : page->rows.back().position;
            skipped += mergePage(std::move(*page), low, below, newest);
            if (newest)
                updatePending();
            if (last)
                break;
            // The next page reads strictly below the lowest row merged, so no row is read twice in
            // one load.
            below = low;
            // Pages grow fourfold up to m_pageSize: starting from 50 they would be 200, then 800.
            // The first stays small so that something shows early.
            limit = int(std::min<qint64>(qint64(limit) * 4, m_pageSize));
        }
    } else if (serial == m_loadSerial) {
        // No user known: no stored rows are shown, only the notes held for this session.
        std::deque<Entry> held;
        for (const Entry &entry : m_userNotes) {
            if (entry.held)
                held.push_back(entry);
        }
        if (held.size() != m_userNotes.size()) {
            m_userNotes = std::move(held);
            rebuildIndex();
            fetchNotes();
        }
        updatePending();
    }
    if (skipped)
        qCWarning(lcNotes) << skipped << "stored notes could not be read; they are kept unchanged";

    // Being overtaken is not an error: ok remains true and the load goes on to wait for the newer
    // one.
    const bool latest = serial == m_loadSerial && owner == m_userId;
    // Loads can overlap, and only the last one to finish clears the flag, so it does not drop
    // while another is still reading.
    if (--m_loadsRunning == 0) {
        setLoading(false);
    } else if (!latest && ok) {
        // A newer load (one started when the stored user id changed) is still reading: whoever
        // waits for this one must find the list loaded when it returns.
        while (self && self->m_loadsRunning > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (!self)
            co_return;
    }
    // Thrown after the counter has been lowered, so a failed read does not leave the list marked
    // as loading.
    if (!ok)
        throw NoteStoreError("The notes could not be read");
}

// Builds entries from one page of rows and replays onto them the pending writes its snapshot did
// not contain. Rows come first, by ascending position; notes without a row follow with order 0,
// which asks mergePage for a number. Nothing in the working copy changes here. Rows that cannot be
// read are counted in skipped.
std::vector<NoteController::Entry> NoteController::entriesOfRows(std::vector<NoteStore::Row> rows,
                                                                 quint64 seen, bool newest, int &skipped)
{
    NoteStore &store = NoteStore::instance();
    std::sort(rows.begin(), rows.end(),
              [](const NoteStore::Row &a, const NoteStore::Row &b) { return a.position < b.position; });
    std::vector<Entry> loaded;
    loaded.reserve(rows.size());
    std::unordered_map<QString, qint64> storedKeys; // pending-notes key -> row
    for (NoteStore::Row &row : rows) {
        if (!row.key.isEmpty())
            storedKeys.emplace(row.key, row.position);
        // Rows unchanged since they were last read keep their items (and slots), so that a
        // reload signals only what changed.
        const Entry *kept = nullptr;
        for (const std::size_t index : indexesOfId(row.id)) {
            const Entry &entry = m_userNotes[index];
            if (entry.slot->position.load() == row.position && !entry.note->text().isEmpty() &&
                entry.note->text() == row.json) {
                kept = &entry;
                break;
            }
        }
        if (kept) {
            // The order is set again from the row: an entry added in this run had a provisional
            // number until its row was known.
            Entry entry = *kept;
            entry.order = row.position;
            loaded.push_back(std::move(entry));
            continue;
        }
        auto slot = std::make_shared<NoteStore::Slot>();
        slot->position.store(row.position);
        // Rows without a key of their own get one derived from their position, so every slot made
        // here can be named in the journal.
        slot->key = row.key.isEmpty() ? NoteJournal::rowKey(row.position) : row.key;
        // A checked row becomes an item from its id and text without being parsed here, which
        // keeps large pages quick; others are parsed now, and failures counted.
        if (row.checked) {
            loaded.push_back(Entry{slot, row.position,
                                   std::make_shared<const NoteItem>(std::move(row.id), std::move(row.json))});
        } else if (auto note = readNote(row.json)) {
            loaded.push_back(Entry{slot, row.position,
                                   std::make_shared<const NoteItem>(std::move(*note), std::move(row.json))});
        } else {
            ++skipped;
        }
    }
    // Changes not stored yet are shown as if they were: the working copy's item when it is what
    // the write stores.
    auto itemOf = [this](const NoteStore::Write &write) -> NotePtr {
        for (const std::size_t index : indexesOfId(write.record.id)) {
            const Entry &entry = m_userNotes[index];
            if (entry.slot == write.slot && recordOf(entry.note->note()).json == write.record.json)
                return entry.note;
        }
        auto note = readNote(write.record.json);
        return note ? std::make_shared<const NoteItem>(std::move(*note)) : NotePtr();
    };
    // A note replayed from the pending-notes file may already be stored: its key tells,
    // before the writer has found its row.
    auto same = [&storedKeys](const NoteStore::SlotPtr &a, const NoteStore::SlotPtr &b) {
        const qint64 position = a->position.load();
        // Position 0 means no row yet, so two unstored notes do not match merely because both are
        // 0.
        if (a == b || (position != 0 && position == b->position.load()))
            return true;
        const auto it = a->key.isEmpty() ? storedKeys.end() : storedKeys.find(a->key);
        return it != storedKeys.end() && it->second == b->position.load();
    };
    std::vector<Entry> added;
    for (const NoteStore::Write &write : store.pendingOf(m_userId, seen)) {
        switch (write.kind) {
        case NoteStore::Write::Append: {
            // Among the rows already: stored by a run that ended before it heard so. The writer
            // stores this later version over that row; the working copy shows it.
            const auto stored = std::find_if(loaded.begin(), loaded.end(),
                                             [&](const Entry &e) { return same(write.slot, e.slot); });
            if (stored == loaded.end() && !newest)
                break; // a note added since: the newest page has it
            if (NotePtr item = itemOf(write)) {
                if (stored != loaded.end()) {
                    stored->note = std::move(item);
                    // The version now shown is the one being stored, so there is no separate saved
                    // version to remember.
                    stored->saved.reset();
                } else {
                    // A slot queued for appending more than once still gives one entry, with the
                    // later item.
                    const auto again = std::find_if(added.begin(), added.end(),
                                                    [&](const Entry &e) { return e.slot == write.slot; });
                    if (again != added.end())
                        again->note = std::move(item);
                    else
                        added.push_back(Entry{write.slot, 0, std::move(item)});
                }
            }
            break;
        }
        case NoteStore::Write::Replace: {
            // Both lists are searched because the note may have been appended earlier in this same
            // loop and not be among the rows.
            for (std::vector<Entry> *list : {&loaded, &added}) {
                const auto it = std::find_if(list->begin(), list->end(),
                                             [&](const Entry &e) { return same(write.slot, e.slot); });
                if (it == list->end())
                    continue;
                if (NotePtr item = itemOf(write))
                    *it = Entry{write.slot, it->order, std::move(item)};
                break;
            }
            break;
        }
        case NoteStore::Write::Remove:
            for (std::vector<Entry> *list : {&loaded, &added}) {
                std::erase_if(*list, [&](const Entry &entry) {
                    return std::any_of(
                        write.removed.begin(), write.removed.end(),
                        [&](const NoteStore::SlotPtr &slot) { return same(slot, entry.slot); });
                });
            }
            break;
        }
    }
    // Added notes go last, and mergePage numbers them in this sequence, above the rows.
    loaded.insert(loaded.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    return loaded;
}

// Puts one page in place of the entries whose orders lie from low up to, but not including, high.
// With three rows at 90, 80 and 70 read below 100, low is 70 and high is 100, so entries with
// orders 70 to 99 are replaced. Returns how many rows could not be read.
int NoteController::mergePage(NoteStore::Snapshot page, qint64 low, qint64 high, bool newest)
{
    int skipped = 0;
    std::vector<Entry> entries = entriesOfRows(std::move(page.rows), page.seen, newest, skipped);
    // Orders above the page's rows for the notes added since it was stored.
    for (Entry &entry : entries) {
        if (entry.order != 0)
            m_topOrder = std::max(m_topOrder, entry.order);
    }
    // A second pass, because the numbers must lie above every row of the page: with rows up to 90
    // and a lower m_topOrder, two added notes get 91 and 92.
    for (Entry &entry : entries) {
        if (entry.order == 0)
            entry.order = ++m_topOrder;
    }
    std::size_t begin = indexOfOrder(low);
    // The newest page has no upper bound, so notes added on top since the last load fall into its
    // range and are replaced rather than doubled.
    std::size_t end = newest ? m_userNotes.size() : indexOfOrder(high);
    // A note the working copy holds elsewhere (one shown on top until its row, stored by an
    // earlier run, turned up; a row written again meanwhile) moves here: never twice.
    std::vector<std::size_t> moved;
    for (Entry &entry : entries) {
        for (const std::size_t index : indexesOfId(entry.note->id())) {
            if (index >= begin && index < end)
                continue;
            const Entry &other = m_userNotes[index];
            const qint64 position = other.slot->position.load();
            if (other.slot == entry.slot || (position != 0 && position == entry.slot->position.load()) ||
                (!other.slot->key.isEmpty() && other.slot->key == entry.slot->key)) {
                // The entry already in the working copy wins, with its slot, because queued writes
                // were given that slot and it may carry edits; only its place comes from the page.
                const qint64 order = entry.order;
                entry = other;
                entry.order = order;
                moved.push_back(index);
            }
        }
    }
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    // Erased from the back, so the indexes still to come stay valid. Each erased entry below the
    // range shifts its bounds down by one.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        eraseEntry(*it);
        if (*it < begin)
            --begin;
        if (*it < end)
            --end;
    }
    if (newest)
        end = m_userNotes.size();
    replaceEntries(begin, end, std::move(entries));
    // Rows below the frontier have not been reached by the load. searchNotes uses this to tell a
    // note not loaded yet from one that was deleted.
    m_frontier = std::min(m_frontier, low);
    return skipped;
}

// Brings rows a search found into the working copy before the running load gets to them. The
// result has one element per row, in the order given, and a null pointer where a pending removal
// or an unreadable text leaves nothing to show.
std::vector<NoteController::NotePtr> NoteController::takeAhead(std::vector<NoteStore::Row> rows, quint64 seen)
{
    // Noted before the rows are moved away, because entriesOfRows sorts them and the ranking would
    // be lost.
    std::vector<qint64> positions;
    for (const NoteStore::Row &row : rows)
        positions.push_back(row.position);
    int skipped = 0;
    std::vector<Entry> entries = entriesOfRows(std::move(rows), seen, false, skipped);
    std::vector<NotePtr> notes;
    for (const qint64 position : positions) {
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [position](const Entry &e) { return e.order == position; });
        if (it == entries.end() || position >= m_frontier) {
            notes.push_back(nullptr);
            continue;
        }
        const std::size_t index = indexOfOrder(position);
        if (index < m_userNotes.size() && m_userNotes[index].order == position) {
            notes.push_back(m_userNotes[index].note);
            continue;
        }
        notes.push_back(it->note);
        // An empty range makes this a pure insertion at the sorted place. The page that later
        // covers this position replaces the entry, so it does not appear twice.
        replaceEntries(index, index, {*it});
    }
    return notes;
}

// Works only while m_userNotes is sorted by order. With orders 10, 20 and 30, asking for 20 gives
// 1, asking for 25 gives 2, the place to insert it, and asking for 40 gives 3, the size.
std::size_t NoteController::indexOfOrder(qint64 order) const
{
    return std::size_t(
        std::lower_bound(m_userNotes.begin(), m_userNotes.end(), order,
                         [](const Entry &entry, qint64 wanted) { return entry.order < wanted; }) -
        m_userNotes.begin());
}

// The index maps ids to orders, not to positions in the deque, because positions shift with every
// insertion or removal while orders stay. Several notes may share an id; the result is ascending,
// so its front is the oldest of them.
std::vector<std::size_t> NoteController::indexesOfId(const QString &id) const
{
    std::vector<std::size_t> indexes;
    const auto [first, last] = m_orderOfId.equal_range(id);
    for (auto it = first; it != last; ++it)
        indexes.push_back(indexOfOrder(it->second));
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void NoteController::indexEntry(const Entry &entry)
{
    m_orderOfId.emplace(entry.note->id(), entry.order);
}

// Finds the pair by id and order together, as ids can repeat. It has to run before the entry's
// note or order is changed, or the old pair would stay behind.
void NoteController::unindexEntry(const Entry &entry)
{
    const auto [first, last] = m_orderOfId.equal_range(entry.note->id());
    for (auto it = first; it != last; ++it) {
        if (it->second == entry.order) {
            m_orderOfId.erase(it);
            return;
        }
    }
}

void NoteController::rebuildIndex()
{
    m_orderOfId.clear();
    m_orderOfId.reserve(m_userNotes.size());
    for (const Entry &entry : m_userNotes)
        indexEntry(entry);
}

// Gives the note the next order above all others, whatever the caller put there. The end of the
// deque is row 0 of the list.
void NoteController::appendEntry(Entry entry)
{
    entry.order = ++m_topOrder;
    indexEntry(entry);
    NotePtr note = entry.note;
    m_userNotes.push_back(std::move(entry));
    m_noteList.insertNotes(0, {std::move(note)});
}

void NoteController::eraseEntry(std::size_t index)
{
    // The list runs opposite to the deque, so the row depends on the number of entries and is
    // worked out before one is erased.
    const int row = rowOf(index);
    unindexEntry(m_userNotes[index]);
    m_userNotes.erase(m_userNotes.begin() + std::ptrdiff_t(index));
    m_noteList.removeNotes(row, 1);
}

void NoteController::setEntryNote(std::size_t index, NotePtr note)
{
    Entry &entry = m_userNotes[index];
    // Compared while the old note is still in place, since the old id is needed to find the pair
    // to remove.
    const bool renamed = entry.note->id() != note->id();
    if (renamed)
        unindexEntry(entry);
    entry.note = std::move(note);
    if (renamed)
        indexEntry(entry);
    m_noteList.replaceNote(rowOf(index), entry.note);
}

// Replaces the entries from begin up to end, in deque indexes, with others that must be ascending
// and fit between the neighbours' orders; the index and the list follow in one step.
void NoteController::replaceEntries(std::size_t begin, std::size_t end, std::vector<Entry> entries)
{
    // Taken before the size changes. Of 10 entries, replacing indexes 6 and 7 means end is 8, so
    // the list rows start at 2 and are 2 and 3.
    const int firstRow = int(m_userNotes.size() - end);
    for (std::size_t i = begin; i < end; ++i)
        unindexEntry(m_userNotes[i]);
    std::vector<NotePtr> shown;
    shown.reserve(entries.size());
    // Walked backwards, as the list wants the newest first, and before the entries are moved into
    // the deque.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        indexEntry(*it);
        shown.push_back(it->note);
    }
    m_topOrder = std::max(m_topOrder, entries.empty() ? m_topOrder : entries.back().order);
    m_userNotes.erase(m_userNotes.begin() + std::ptrdiff_t(begin), m_userNotes.begin() + std::ptrdiff_t(end));
    m_userNotes.insert(m_userNotes.begin() + std::ptrdiff_t(begin), std::make_move_iterator(entries.begin()),
                       std::make_move_iterator(entries.end()));
    m_noteList.replaceRows(firstRow, int(end - begin), std::move(shown));
}

void NoteController::clearEntries()
{
    m_userNotes.clear();
    m_orderOfId.clear();
    // Back to the maximum: nothing counts as loaded, so a search may take any row in ahead of the
    // next load.
    m_frontier = std::numeric_limits<qint64>::max();
    fetchNotes();
}

QCoro::Task<> NoteController::fullyLoaded()
{
    QPointer<NoteController> self(this);
    // Tested again after each signal, because the flag may have been raised once more by another
    // load.
    while (self && self->m_loading) {
        auto loaded = nextSignal(self.data(), &NoteController::loadingChanged);
        co_await loaded;
    }
}

void NoteController::fetchNotes()
{
    std::vector<NotePtr> shown;
    shown.reserve(m_userNotes.size());
    for (auto it = m_userNotes.rbegin(); it != m_userNotes.rend(); ++it)
        shown.push_back(it->note);
    m_noteList.setNotes(std::move(shown));
}

// Searches the store but returns items of the working copy, in the store's ranking. Nothing means
// that the search failed or the controller is gone; an empty result is also given when no user is
// known or the user changed during the search.
QCoro::Task<std::optional<NoteController::Found>> NoteController::searchNotes(QString words, int limit)
{
    // Notes held for an owner not known yet are stored under no one: not searched.
    if (!m_userId)
        co_return Found{};
    const std::optional<QString> owner = m_userId;
    QPointer<NoteController> self(this);
    NoteStore &store = NoteStore::instance();
    auto searching = store.search(owner, words, limit);
    const std::optional<NoteStore::SearchPage> page = co_await searching;
    if (!self || !page)
        co_return std::nullopt;
    if (owner != self->m_userId)
        co_return Found{};
    // What is shown comes from the working copy, which holds this user's notes only; a row it
    // no longer holds (deleted meanwhile) is not shown. A row the running load has not reached
    // yet is taken into it first, at its place, with the changes since the search replayed.
    std::vector<NotePtr> ranked(page->hits.size());
    std::vector<NoteStore::Row> ahead;
    std::vector<std::size_t> aheadRanks;
    for (std::size_t i = 0; i < page->hits.size(); ++i) {
        const NoteStore::Hit &hit = page->hits[i];
        for (const std::size_t index : self->indexesOfId(hit.id)) {
            if (self->m_userNotes[index].slot->position.load() == hit.position) {
                ranked[i] = self->m_userNotes[index].note;
                break;
            }
        }
        if (!ranked[i] && hit.position < self->m_frontier) {
            ahead.push_back(hit.row);
            aheadRanks.push_back(i);
        }
    }
    if (!ahead.empty()) {
        std::vector<NotePtr> taken = self->takeAhead(std::move(ahead), page->seen);
        for (std::size_t i = 0; i < taken.size(); ++i)
            ranked[aheadRanks[i]] = std::move(taken[i]);
    }
    Found found;
    found.notes.reserve(ranked.size());
    for (NotePtr &note : ranked) {
        if (note)
            found.notes.push_back(std::move(note));
    }
    // Tells the caller that writes exist which the searched snapshot did not contain, so these
    // hits may not reflect the latest changes.
    found.behind = !store.pendingOf(owner, page->seen).empty();
    co_return found;
}

// The note gets the current user whatever userId it came with. It is in the list before the first
// wait, so callers see it at once; the rest of the task only confirms that it reached the disk,
// and throws NoteStoreError if that fails. The note remains shown and queued even then.
QCoro::Task<> NoteController::addNote(TranscriptModel note)
{
    NoteStore &store = NoteStore::instance();
    const bool held = !m_userId;
    note.userId = m_userId;
    NoteStore::SlotPtr slot = pendingSlot();
    auto item = std::make_shared<const NoteItem>(std::move(note));
    NoteStore::Record record = recordOf(item->note());
    QFuture<bool> journaled = store.journal().record(
        NoteJournal::Entry{slot->key, held ? NoteJournal::State::Held : NoteJournal::State::Add, m_userId,
                           m_session, record.json, record.id});
    if (!held)
        store.queueAppend(slot, std::move(record), QFuture<void>(journaled));
    // Read right after queueing, with no wait between, so the number is that of this write. For a
    // held note 0 says that no database write exists to fall back on.
    const quint64 serial = held ? 0 : store.lastQueuedSerial();
    appendEntry(Entry{slot, 0, std::move(item), held});
    updatePending();
    auto durable = keepDurable(journaled, serial, "The note could not be saved on this computer yet");
    co_await durable;
}

QString NoteController::sessionOwner(const QString &session)
{
    return u"session:"_s + session;
}

// Gives the user id, else a token for the session, else an empty string. A caller can take it
// before a long operation and hand it to addNoteFor afterwards, so that the result reaches whoever
// started it.
QString NoteController::currentOwner() const
{
    if (m_userId)
        return *m_userId;
    return m_session ? sessionOwner(*m_session) : QString();
}

// A session token stays valid after the user becomes known: one taken in session abc before the
// profile arrived still matches while abc lasts.
bool NoteController::isCurrentOwner(const QString &owner) const
{
    return !owner.isEmpty() && (owner == currentOwner() || (m_session && owner == sessionOwner(*m_session)));
}

// Stores a note for the owner noted earlier, who may no longer be the current one. An empty owner
// counts as the current one. Returns false, with nothing stored, when the owner cannot be named
// any more.
QCoro::Task<bool> NoteController::addNoteFor(TranscriptModel note, QString owner)
{
    if (owner.isEmpty() || isCurrentOwner(owner)) {
        auto added = addNote(std::move(note));
        co_await added;
        co_return true;
    }
    // Only a token of a session that is over gets here. It never names a user id, so there is no
    // account to store the note under.
    if (owner.startsWith(sessionOwner(QString())))
        co_return false;
    // Someone else's, whose session ended while the service answered: theirs alone, and not
    // shown here.
    NoteStore &store = NoteStore::instance();
    note.userId = owner;
    NoteStore::SlotPtr slot = pendingSlot();
    NoteStore::Record record = recordOf(note);
    QFuture<bool> journaled = store.journal().record(
        NoteJournal::Entry{slot->key, NoteJournal::State::Add, owner, m_session, record.json, record.id});
    store.queueAppend(slot, std::move(record), QFuture<void>(journaled));
    const quint64 serial = store.lastQueuedSerial();
    updatePending();
    auto durable = keepDurable(journaled, serial, "The note could not be saved on this computer yet");
    co_await durable;
    co_return true;
}

// Ends normally once the change is on disk. Otherwise it warns the user, if the controller still
// exists, and throws in any case. The failure text is kept as a bare pointer across the wait, so
// it must be a string literal or live as long.
QCoro::Task<> NoteController::keepDurable(QFuture<bool> journaled, quint64 serial, const char *failure)
{
    QPointer<NoteController> self(this);
    auto durable = madeDurable(journaled, serial);
    if (co_await durable)
        co_return;
    if (self)
        Q_EMIT self->storeDelayed(kUnsavedTitle, kUnsavedText);
    throw NoteStoreError(failure);
}

QCoro::Task<bool> NoteController::madeDurable(QFuture<bool> journaled, quint64 serial)
{
    QPointer<NoteController> self(this);
    const bool written = co_await journaled;
    if (written)
        co_return true;
    // Without its line, a change is safe only once the database has it.
    if (!self || !serial)
        co_return false;
    // The write itself stays queued when this wait runs out; just the confirmation is given up
    // after m_durableWait.
    auto stored = NoteStore::instance().waitStored(serial, m_durableWait);
    co_return co_await stored;
}

QString NoteController::journalKeyOf(const Entry &entry)
{
    if (!entry.slot->key.isEmpty())
        return entry.slot->key;
    return NoteJournal::rowKey(entry.slot->position.load());
}

// Replaces the first note that has this id and returns quietly when there is none. The
// notification is sent only after the change is confirmed on disk, since a failure throws before
// it is reached.
QCoro::Task<> NoteController::updateNote(TranscriptModel note)
{
    const std::vector<std::size_t> indexes = indexesOfId(note.id);
    if (indexes.empty())
        co_return;
    QPointer<NoteController> self(this);
    NoteStore &store = NoteStore::instance();
    const std::size_t index = indexes.front();
    // Remains valid through setEntryNote, which changes the entry in place, and is not used after
    // the wait, when other changes may have moved or erased entries.
    Entry *it = &m_userNotes[index];
    note.userId = it->held ? std::nullopt : m_userId;
    // The new version takes over from any typing kept by editInMemory, so the previously saved one
    // is no longer needed.
    it->saved.reset();
    setEntryNote(index, std::make_shared<const NoteItem>(std::move(note)));
    NoteStore::Record record = recordOf(it->note->note());
    // The change is on disk before the user is told it is saved: if the process ends before the
    // database takes it, the next start stores it.
    QFuture<bool> journaled = store.journal().record(
        NoteJournal::Entry{journalKeyOf(*it), it->held ? NoteJournal::State::Held : NoteJournal::State::Add,
                           record.owner, m_session, record.json, record.id});
    quint64 serial = 0;
    // A held note is not in the database queue, so its journal line alone carries the change until
    // the user is known.
    if (!it->held) {
        store.queueReplace(it->slot, std::move(record), QFuture<void>(journaled));
        serial = store.lastQueuedSerial();
    }
    auto durable = keepDurable(journaled, serial, "The change could not be saved on this computer yet");
    co_await durable;
    if (self)
        self->postNoteUpdatedNotification();
}

// Removes all notes with this id from the working copy before the first wait, then confirms the
// removal on disk.
QCoro::Task<> NoteController::deleteNote(QString id)
{
    NoteStore &store = NoteStore::instance();
    std::vector<NoteStore::SlotPtr> stored;
    QFuture<bool> journaled;
    const std::vector<std::size_t> indexes = indexesOfId(id);
    for (const std::size_t index : indexes) {
        const Entry &entry = m_userNotes[index];
        const QString key = journalKeyOf(entry);
        if (entry.held) {
            // A held note has no row to remove. Its Drop line is needed only if the journal still
            // has a line open under the key, which recovery would otherwise bring back.
            if (store.journal().open().count(key)) {
                journaled = store.journal().record(
                    NoteJournal::Entry{key, NoteJournal::State::Drop, std::nullopt, m_session, {}, id});
                store.journal().settle(key);
            }
            continue;
        }
        // Lines reach the file in order: the last one on disk means the others are too.
        journaled = store.journal().record(
            NoteJournal::Entry{key, NoteJournal::State::Drop, m_userId, m_session, {}, id});
        stored.push_back(entry.slot);
    }
    // From the back, so that the indexes collected earlier still point at the right entries.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        eraseEntry(*it);
    quint64 serial = 0;
    if (!stored.empty()) {
        store.queueRemove(m_userId, std::move(stored), QFuture<void>(journaled));
        serial = store.lastQueuedSerial();
    }
    updatePending();
    // No line was written: the id is unknown, or the held notes had none open. There is nothing to
    // wait for.
    if (!journaled.isValid())
        co_return;
    auto durable = keepDurable(journaled, serial, "The removal could not be saved on this computer yet");
    co_await durable;
}

// Gives the note as last handed to the store, without typing that has not been saved. Nothing
// means there is no such note, while a failed read throws, so callers can tell the two apart.
QCoro::Task<std::optional<TranscriptModel>>
NoteController::getTranscriptByIdFromStorage(std::optional<QString> id)
{
    if (!id)
        co_return std::optional<TranscriptModel>();
    QPointer<NoteController> self(this);
    NoteStore &store = NoteStore::instance();
    // While changes wait, the store will hold what was last handed to it, which the working
    // copy shows unless typing since has changed it.
    if (!m_userId || store.hasPending(m_userId))
        co_return savedNoteWithId(*id);
    const std::optional<QString> owner = m_userId;
    // Compared after the read: a higher number means that a write was queued meanwhile and the
    // texts may be older than it.
    const quint64 queuedBefore = store.lastQueuedSerial();
    auto reading = store.readTexts(owner, *id);
    const std::optional<std::vector<QString>> texts = co_await reading;
    if (!self)
        co_return std::optional<TranscriptModel>();
    // A change queued while the texts were read (a title saved during a checkbox's lookup) may
    // not be among them; an edit of what was read would store the older text over it.
    if (store.lastQueuedSerial() != queuedBefore && owner == self->m_userId)
        co_return self->savedNoteWithId(*id);
    // Tested after the check for newer writes, so a failed read does not matter when the working
    // copy can answer.
    if (!texts)
        throw NoteStoreError("The notes could not be read");
    for (const QString &text : *texts) {
        auto note = readNote(text);
        if (note && note->id == *id && note->userId == owner)
            co_return std::optional<TranscriptModel>(std::move(note));
    }
    co_return std::optional<TranscriptModel>();
}

// Includes typing that has not been saved yet; savedNoteWithId leaves it out.
std::optional<TranscriptModel> NoteController::noteWithId(const QString &id) const
{
    const std::vector<std::size_t> indexes = indexesOfId(id);
    if (indexes.empty())
        return std::nullopt;
    return m_userNotes[indexes.front()].note->note();
}

std::optional<TranscriptModel> NoteController::savedNoteWithId(const QString &id) const
{
    const std::vector<std::size_t> indexes = indexesOfId(id);
    if (indexes.empty())
        return std::nullopt;
    return m_userNotes[indexes.front()].savedNote()->note();
}

// Shows a change without writing a journal line or queueing a write, so it is lost unless
// updateNote follows.
void NoteController::editInMemory(const QString &id, const std::function<void(TranscriptModel &)> &edit)
{
    for (const std::size_t index : indexesOfId(id)) {
        Entry &entry = m_userNotes[index];
        // Remembered at the first edit alone. After typing a, ab and abc, saved still points at
        // the version before a, which is the one the store was last given.
        if (!entry.saved)
            entry.saved = entry.note;
        TranscriptModel note = entry.note->note();
        edit(note);
        setEntryNote(index, std::make_shared<const NoteItem>(std::move(note)));
    }
}

// Reads the stored note, edits it and stores it as one turn. Without the lock, a new summary and a
// ticked checkbox could both start from the same version, and the later write would undo the
// earlier change. The edit is skipped when the note is gone.
QCoro::Task<> NoteController::updateStoredNote(QString id, std::function<void(TranscriptModel &)> edit)
{
    QPointer<NoteController> self(this);
    auto turn = m_storedEditLock.acquire();
    // The guard lives until the task ends, so the lock also covers the wait for the disk in
    // updateNote.
    CoroutineLock::Guard held = co_await turn;
    if (!self)
        co_return;
    auto reading = getTranscriptByIdFromStorage(id);
    std::optional<TranscriptModel> stored = co_await reading;
    if (!self || !stored)
        co_return;
    edit(*stored);
    auto updating = updateNote(std::move(*stored));
    co_await updating;
}

// Takes its turn in the same queue as updateStoredNote, so edits started earlier are already in
// the note it returns.
QCoro::Task<std::optional<TranscriptModel>> NoteController::storedNoteAfterEdits(QString id)
{
    QPointer<NoteController> self(this);
    auto turn = m_storedEditLock.acquire();
    CoroutineLock::Guard held = co_await turn;
    if (!self)
        co_return std::optional<TranscriptModel>();
    auto reading = getTranscriptByIdFromStorage(id);
    co_return co_await reading;
}

void NoteController::storeSummary(const QString &id, const QString &summary)
{
    // The summary is copied into the function, which runs after this call has returned.
    detach(updateStoredNote(id, [summary](TranscriptModel &note) { note.summary = summary; }));
}

void NoteController::postNoteUpdatedNotification()
{
    // Not waited for; the notification service posts it as a system notification.
    Q_EMIT noteUpdated(u"Note Updated"_s, u"Note has been updated"_s);
}

// Reads the stored user id again as well, so it also picks up a change of user.
void NoteController::refresh()
{
    detach(loadUserIdAndNotes());
}

void NoteController::addNoteJson(const QJSValue &json)
{
    if (auto note = noteFromScript(json))
        detach(addNote(std::move(*note)));
}

void NoteController::updateNoteJson(const QJSValue &json)
{
    if (auto note = noteFromScript(json))
        detach(updateNote(std::move(*note)));
}

void NoteController::removeNote(const QString &id)
{
    detach(deleteNote(id));
}

QVariant NoteController::noteById(const QString &id) const
{
    const std::vector<std::size_t> indexes = indexesOfId(id);
    if (!indexes.empty())
        return qmlvalue::forQml(this, m_userNotes[indexes.front()].note->note().toJson());
    // An unknown id gives an empty object rather than null, so QML can read a property of the
    // result and get undefined instead of an error.
    return qmlvalue::forQml(this, Json::object());
}

} // namespace voxaly
