// The note store on a real SQLite database: the controller's operations, what a reload gives
// for each user, the move of an old single-entry list into rows, unreadable records, a
// database another process holds locked, notes taken before the user's id is known, and the
// notification an update posts (through a notification server on the session bus).

#include <QCoroTask>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include "database_lock.h"
#include "note_controller.h"
#include "note_journal.h"
#include "note_store.h"
#include "notification_service.h"
#include "preference_store.h"
#include "preferences_util.h"
#include "recording_notification_server.h"
#include "storage.h"

using namespace Qt::StringLiterals;
using namespace voxaly;
using voxaly::test::DatabaseLock;

namespace {

using Owner = std::optional<QString>;

// The text is always "Transcript of" plus the title, which later SQL changes rely on. Without an
// owner the userId key is left out, so the store has to stamp the current user.
TranscriptModel makeNote(const QString &id, const QString &title, const Owner &owner = std::nullopt)
{
    Json json = Json::object();
    json["_id"] = id.toStdString();
    json["title"] = title.toStdString();
    json["text"] = "Transcript of " + title.toStdString();
    json["createdAt"] = "2024-05-01T10:00:00.000Z";
    if (owner)
        json["userId"] = owner->toStdString();
    return TranscriptModel::fromJson(json);
}

// The JSON text stands for the whole note in comparisons, so a difference in any serialised field
// shows, not just in id or title.
QString textOf(const TranscriptModel &note)
{
    return QString::fromStdString(note.toJson().dump());
}

using Record = std::shared_ptr<const TranscriptModel>;

// Keeps the order of the working copy, oldest first; shownIds() gives the list's order, newest
// first.
QStringList idsOf(const std::vector<Record> &notes)
{
    QStringList ids;
    for (const auto &note : notes)
        ids << note->id;
    return ids;
}

QStringList shownIds(NoteController &controller)
{
    QStringList ids;
    for (const auto &note : controller.noteList()->notes())
        ids << note->id();
    return ids;
}

// No value removes the stored id, which is a different state from a stored "0" or an empty id.
void setStoredUserId(const Owner &id)
{
    if (id)
        QCoro::waitFor(PreferencesUtil::saveUserId(*id));
    else
        QCoro::waitFor(PreferencesUtil::removeUserId());
}

/// Whether @p change ends with a failure. (An exception must not reach QCoro::waitFor, which
/// would then never return.)
QCoro::Task<bool> fails(QCoro::Task<> change)
{
    // The task is a by-value parameter, so it lives in this coroutine's frame until the await is
    // over.
    try {
        co_await change;
    } catch (const std::exception &) {
        co_return true;
    }
    co_return false;
}

/// The pending-notes file as it is now; empty when there is none.
QByteArray readJournal()
{
    QFile file(NoteJournal::path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Puts @p content in the pending-notes file, as a process that ended left it.
bool writeJournal(const QByteArray &content)
{
    QFile file(NoteJournal::path());
    // Opening for writing truncates the file, so afterwards it holds exactly the given content.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

/// Waits until every queued write is stored.
void waitStored()
{
    QCoro::waitFor(NoteStore::instance().idle());
}

/// The end of the process as far as the store is concerned: what is queued is dropped
/// unwritten, and the next load reads the pending-notes file again.
void endProcess()
{
    // The queue is dropped before the database is closed, so that none of its writes is left to be
    // carried out afterwards.
    NoteStore::instance().abandon();
    Storage::close();
}

// The condition is pasted into the SQL as it is; "1" takes every readable row. Titles come oldest
// first, by position. Queued writes are not waited for, so tests use this both to see that a row
// has not changed yet and, after waitStored(), that it has.
QStringList storedTitles(const QString &where = u"1"_s)
{
    QSqlQuery query(Storage::database());
    query.exec(u"SELECT json FROM notes WHERE readable = 1 AND "_s + where + u" ORDER BY position"_s);
    QStringList titles;
    while (query.next())
        titles << TranscriptModel::fromJson(Json::parse(query.value(0).toString().toStdString())).title;
    return titles;
}

QStringList shownTitles(NoteController &controller)
{
    QStringList titles;
    for (const auto &note : controller.noteList()->notes())
        titles << note->note().title;
    return titles;
}

/// The whole-list store the rows replace: one list of texts, rewritten on every change.
struct WholeListStore
{
    // The texts of all users' notes in one list, while userNotes holds the current user's only.
    // Together they are the simple model that divergenceOf() runs beside the controller.
    QStringList stored;
    Owner userId;
    std::vector<TranscriptModel> userNotes;

    std::vector<TranscriptModel> readAll() const
    {
        std::vector<TranscriptModel> all;
        for (const QString &text : stored)
            all.push_back(TranscriptModel::fromJson(Json::parse(text.toStdString())));
        return all;
    }
    void load()
    {
        userNotes.clear();
        for (auto &note : readAll()) {
            if (note.userId == userId)
                userNotes.push_back(note);
        }
    }
    // Puts the other users' notes first and the current user's after them: with a1 and b1 stored,
    // adding a2 as user-a leaves b1, a1, a2. The order within one user is kept, and that is all
    // the comparison looks at.
    void save()
    {
        QStringList next;
        for (const auto &note : readAll()) {
            if (note.userId != userId)
                next << textOf(note);
        }
        for (const auto &note : userNotes)
            next << textOf(note);
        stored = next;
    }
    // Replaces whatever owner the note came with and does not check for an id already in use, so
    // duplicates are possible here as in the store.
    void add(TranscriptModel note)
    {
        note.userId = userId;
        userNotes.push_back(note);
        save();
    }
    // Changes the first note with this id, in its place, and leaves later duplicates alone. The
    // result says whether a notification is to be expected; an unknown id writes nothing.
    bool update(TranscriptModel note)
    {
        for (auto &held : userNotes) {
            if (held.id == note.id) {
                note.userId = userId;
                held = note;
                save();
                return true;
            }
        }
        return false;
    }
    // Removes every note of the current user with this id, duplicates included; other users' notes
    // are not in the list searched.
    void remove(const QString &id)
    {
        std::erase_if(userNotes, [&id](const TranscriptModel &note) { return note.id == id; });
        save();
    }
    // Reads the stored texts rather than the working copy and gives the current user's first
    // match.
    std::optional<TranscriptModel> lookup(const QString &id) const
    {
        for (const auto &note : readAll()) {
            if (note.id == id && note.userId == userId)
                return note;
        }
        return std::nullopt;
    }
};

// Texts of the reference model's notes; the overload below does the same for the controller's
// shared records, so both sides compare as plain lists.
QStringList textsOf(const std::vector<TranscriptModel> &notes)
{
    QStringList texts;
    for (const auto &note : notes)
        texts << textOf(note);
    return texts;
}

QStringList textsOf(const std::vector<Record> &notes)
{
    QStringList texts;
    for (const auto &note : notes)
        texts << textOf(*note);
    return texts;
}

// Waits for queued writes first, so the count includes them. A failed query gives -1, which no
// real count equals.
int rowCount(const QString &where = u"1"_s)
{
    waitStored();
    QSqlQuery query(Storage::database());
    if (!query.exec(u"SELECT count(*) FROM notes WHERE "_s + where) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Waits for queued writes so that the raw statement acts on a settled table. While a write is
// being refused or locked out this would wait for it, so tests in that state run their SQL
// directly. A failing QVERIFY returns only from this helper.
void execSql(const QString &sql)
{
    waitStored();
    QSqlQuery query(Storage::database());
    QVERIFY2(query.exec(sql), qPrintable(sql + u": "_s + query.lastError().text()));
}

void resetDatabase()
{
    waitStored();
    endProcess();
    // A new folder rather than removed files: an idle worker thread may still hold the last
    // database open, and SQLite would take a new file that reuses its inode for the same one.
    static const QByteArray base = qgetenv("XDG_DATA_HOME");
    // The base folder is static and so is read at the first call only. Read anew each time, it
    // would nest the folders, giving run-1/run-2 rather than run-1 and run-2 side by side.
    static int generation = 0;
    qputenv("XDG_DATA_HOME", base + "/run-" + QByteArray::number(++generation));
}

/// Stores @p count notes of @p owner at once, ids PREFIX0 (oldest) to PREFIX(count - 1), each
/// titled "title ID" unless @p titles names it.
bool storePagedNotes(const QString &owner, int count, const std::map<int, QString> &titles = {},
                     const QString &prefix = u"p"_s)
{
    waitStored();
    std::vector<NoteStore::Record> records;
    for (int i = 0; i < count; ++i) {
        const QString id = prefix + QString::number(i);
        // Only the listed positions get their own title: {0, "needle"} names p0 and leaves p1 as
        // "title p1".
        const auto title = titles.find(i);
        records.push_back(NoteController::recordOf(
            makeNote(id, title != titles.end() ? title->second : u"title "_s + id, owner)));
    }
    return NoteStore::rewriteOwner(owner, {}, records).has_value();
}

// A step names a user by index into this list, so its size bounds the index drawn in stepsFor().
const std::vector<Owner> kUsers{u"user-a"_s, u"user-b"_s, u"user-c"_s};

/// One step of a mixed run of note operations.
struct Step
{
    // Reload loads again through the same controller, while Restart replaces the controller and
    // ends the process as far as the store can tell.
    enum Kind { Add, Update, Delete, SwitchUser, Reload, Restart, Lookup } kind = Add;
    QString id;
    QString title;
    int user = 0;

    // The wording used for the steps in a failure report.
    QString toString() const
    {
        switch (kind) {
        case Add:
            return u"add %1 \"%2\""_s.arg(id, title);
        case Update:
            return u"update %1 \"%2\""_s.arg(id, title);
        case Delete:
            return u"delete %1"_s.arg(id);
        case SwitchUser:
            return u"switch to %1"_s.arg(kUsers[std::size_t(user)].value_or(u"(no user)"_s));
        case Reload:
            return u"reload"_s;
        case Restart:
            return u"restart"_s;
        case Lookup:
            return u"lookup %1"_s.arg(id);
        }
        return {};
    }
};

/// A run of @p count steps drawn from @p seed: adds (every fifth reusing an id), updates and
/// deletes of known and unknown ids, user switches, reloads, restarts and lookups.
std::vector<Step> stepsFor(quint32 seed, int count)
{
    // The same seed gives the same steps, so the seed in a failure message is enough to repeat the
    // run.
    QRandomGenerator random(seed);
    std::vector<Step> steps;
    QStringList ids;
    int serial = 0;
    for (int i = 0; i < count; ++i) {
        // The bounds below are cumulative: out of 100 draws about 40 are adds, 18 updates, 15
        // deletes, 12 user switches, 5 reloads, 3 restarts and 7 lookups.
        const int draw = int(random.bounded(100));
        // Ids stay in this list after a delete or a user switch, so a later step may well name a
        // note that is gone or belongs to someone else. Before the first add the id is "none",
        // which no note has.
        const QString someId = ids.isEmpty() ? u"none"_s : ids.at(int(random.bounded(int(ids.size()))));
        Step step;
        if (draw < 40) {
            step.kind = Step::Add;
            // The serial number rises only when a new id is made, so the ids run n1, n2, n3
            // without gaps.
            step.id = (random.bounded(5) == 0 && !ids.isEmpty()) ? someId : u"n%1"_s.arg(++serial);
            step.title = u"title %1"_s.arg(i);
            // A reused id is entered again, which makes it likelier to be drawn by later steps.
            ids << step.id;
        } else if (draw < 58) {
            step.kind = Step::Update;
            step.id = someId;
            step.title = u"edit %1"_s.arg(i);
        } else if (draw < 73) {
            step.kind = Step::Delete;
            step.id = someId;
        } else if (draw < 85) {
            step.kind = Step::SwitchUser;
            step.user = int(random.bounded(int(kUsers.size())));
        } else if (draw < 90) {
            step.kind = Step::Reload;
        } else if (draw < 93) {
            step.kind = Step::Restart;
        } else {
            step.kind = Step::Lookup;
            step.id = someId;
        }
        steps.push_back(step);
    }
    return steps;
}

struct Divergence
{
    // Equal to the number of steps when the difference shows up only in the final reads.
    int step = 0; ///< index of the first step after which the store and the whole list differ
    QString what;
};

QString listed(const QStringList &texts)
{
    return texts.isEmpty() ? u"(none)"_s : texts.join(u"\n      "_s);
}

/// Runs @p steps on a fresh database, through the controller and through the whole list side
/// by side, comparing after every step what each gives: the working copy, the shown list, the
/// notifications and lookups. At the end every user's notes are loaded by a fresh controller.
/// How many rows a load reads at a time; the controller's own sizes when empty.
struct Paging
{
    int first = 0;
    int rest = 0;
};

// Page sizes of 0 leave the controller's own in place; the rest size is looked at only when the
// first is set.
std::unique_ptr<NoteController> pagedController(const Paging &paging)
{
    auto controller = std::make_unique<NoteController>();
    if (paging.first > 0)
        controller->setPageSizes(paging.first, paging.rest);
    return controller;
}

// Returns at the first difference, or nothing when both sides agree to the end. Each step goes to
// the reference and to the controller, and compare() then looks at the outcome. The reference is
// written to be obviously right, so a difference points at the rows or the controller.
std::optional<Divergence> divergenceOf(const std::vector<Step> &steps, const Paging &paging)
{
    resetDatabase();
    WholeListStore reference;
    auto controller = pagedController(paging);
    int expectedNotifications = 0;
    int notifications = 0;
    auto watch = [&] {
        QObject::connect(controller.get(), &NoteController::noteUpdated, controller.get(),
                         [&] { ++notifications; });
    };
    // The connection ends with the controller it is made on, so this is called again after every
    // replacement.
    watch();
    // The steps compare the rules, one after the other: the load the stored id's change started
    // on its own is over before the next step.
    auto settled = [&] { QVERIFY(QTest::qWaitFor([&] { return !controller->loading(); }, 30000)); };
    // The stored id changes first, since both sides load for it. The load is asked for explicitly
    // besides the one the controller starts on its own, and settled() waits until neither is
    // running.
    auto switchTo = [&](const Owner &user) {
        setStoredUserId(user);
        reference.userId = user;
        reference.load();
        QCoro::waitFor(controller->loadUserIdAndNotes());
        settled();
    };
    // Checks the working copy, then the shown list, then the notification count, and reports the
    // first that differs.
    auto compare = [&](int index) -> std::optional<Divergence> {
        const QStringList held = textsOf(controller->userNotes());
        const QStringList expected = textsOf(reference.userNotes);
        if (held != expected) {
            return Divergence{index, u"working copy\n    rows:       %1\n    whole list: %2"_s.arg(
                                         listed(held), listed(expected))};
        }
        QStringList shown;
        // The list shows the newest note first; prepending turns it round to the reference's
        // order.
        for (const auto &note : controller->noteList()->notes())
            shown.prepend(textOf(note->note()));
        if (shown != expected)
            return Divergence{index,
                              u"shown list (oldest first)\n    rows:       %1\n    whole list: %2"_s.arg(
                                  listed(shown), listed(expected))};
        if (notifications != expectedNotifications)
            return Divergence{
                index, u"%1 notifications instead of %2"_s.arg(notifications).arg(expectedNotifications)};
        return std::nullopt;
    };

    // The run begins as user-a, so steps before the first switch have a known owner.
    switchTo(kUsers[0]);
    for (int index = 0; index < int(steps.size()); ++index) {
        const Step &step = steps[std::size_t(index)];
        switch (step.kind) {
        case Step::Add: {
            // Sent with another owner: the store stamps the current user.
            const TranscriptModel note = makeNote(step.id, step.title, u"sender"_s);
            reference.add(note);
            QCoro::waitFor(controller->addNote(note));
            break;
        }
        case Step::Update: {
            const TranscriptModel note = makeNote(step.id, step.title);
            // The reference decides whether an update notifies: it does when the current user
            // holds a note with that id.
            if (reference.update(note))
                ++expectedNotifications;
            QCoro::waitFor(controller->updateNote(note));
            break;
        }
        case Step::Delete:
            reference.remove(step.id);
            QCoro::waitFor(controller->deleteNote(step.id));
            break;
        case Step::SwitchUser:
            switchTo(kUsers[std::size_t(step.user)]);
            break;
        case Step::Reload:
            reference.load();
            QCoro::waitFor(controller->loadUserIdAndNotes());
            break;
        case Step::Restart:
            controller = pagedController(paging);
            watch();
            notifications = expectedNotifications;
            // Everything is stored before the process "ends", because ending it drops the queue.
            // This step is about reading rows back; recovery from the pending-notes file has tests
            // of its own.
            waitStored();
            endProcess();
            reference.load();
            QCoro::waitFor(controller->loadUserIdAndNotes());
            break;
        case Step::Lookup: {
            const auto expected = reference.lookup(step.id);
            // Both sides turn a missing note into the same "(none)", so finding one where there
            // should be none is a difference too.
            const auto found = QCoro::waitFor(controller->getTranscriptByIdFromStorage(step.id));
            const QString foundText = found ? textOf(*found) : u"(none)"_s;
            const QString expectedText = expected ? textOf(*expected) : u"(none)"_s;
            if (foundText != expectedText)
                return Divergence{
                    index, u"lookup\n    rows:       %1\n    whole list: %2"_s.arg(foundText, expectedText)};
            break;
        }
        }
        if (auto divergence = compare(index))
            return divergence;
    }
    // What every user reads back after all of it.
    const int end = int(steps.size());
    // A new controller for each user holds nothing from before, so this compares what was stored,
    // including the notes of users who were not current at the end.
    for (const Owner &user : kUsers) {
        controller = pagedController(paging);
        watch();
        notifications = expectedNotifications;
        switchTo(user);
        if (auto divergence = compare(end)) {
            divergence->what = u"final read of %1: "_s.arg(user.value_or(u"(no user)"_s)) + divergence->what;
            return divergence;
        }
    }
    return std::nullopt;
}

/// The shortest run found by leaving steps out of @p steps that still diverges; tries for at
/// most @p budgetMs so that a failure report comes back in reasonable time.
std::pair<std::vector<Step>, Divergence> shrink(std::vector<Step> steps, Divergence divergence,
                                                qint64 budgetMs, const Paging &paging)
{
    // Measures the whole shrinking. The budget is looked at between candidates, so a run already
    // started may go somewhat over it.
    QElapsedTimer timer;
    timer.start();
    // Steps after the first difference cannot have caused it. For a difference in the final reads
    // the step equals the size, and the minimum keeps the whole run.
    steps.resize(std::size_t(std::min<int>(divergence.step + 1, int(steps.size()))));
    // Tries to leave out large pieces first and then smaller ones: 10 steps are tried in pieces of
    // 5, 2 and 1.
    for (std::size_t chunk = std::max<std::size_t>(steps.size() / 2, 1); chunk >= 1; chunk /= 2) {
        for (std::size_t begin = 0; begin < steps.size() && timer.elapsed() < budgetMs;) {
            std::vector<Step> candidate = steps;
            candidate.erase(candidate.begin() + std::ptrdiff_t(begin),
                            candidate.begin() + std::ptrdiff_t(std::min(begin + chunk, candidate.size())));
            if (auto found = divergenceOf(candidate, paging)) {
                // The smaller run may differ earlier than the one before; everything after that
                // point is cut as well. The position stays where it is, because the following
                // steps have moved up into it.
                candidate.resize(std::size_t(std::min<int>(found->step + 1, int(candidate.size()))));
                steps = std::move(candidate);
                divergence = *found;
            } else {
                // This piece is needed for the difference, so it is kept and the next one is
                // tried.
                begin += chunk;
            }
        }
        if (chunk == 1)
            break;
    }
    return {steps, divergence};
}
} // namespace

class NoteStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The data folder is set before any test runs, and resetDatabase() takes it as its base.
    // Without a session bus the notification server could not receive anything, so the run stops
    // here with a hint.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "needs a session bus (scripts/with-testenv.sh)");
        m_notifications = std::make_unique<RecordingNotificationServer>();
        QVERIFY(m_notifications->start());
    }

    // The user id is saved after the folder has changed, so each test begins as user-a on a
    // database of its own.
    void init()
    {
        resetDatabase();
        setStoredUserId(u"user-a"_s);
    }

    // The last test's queued writes are finished before the database is closed.
    void cleanupTestCase()
    {
        waitStored();
        Storage::close();
        m_notifications.reset();
    }

    // The shown list and the working copy run in opposite directions, newest first and oldest
    // first. The inner block ends the first controller, so what the second shows was read from
    // storage.
    void addedNotesShowNewestFirstAcrossRestarts()
    {
        {
            NoteController controller;
            QCoro::waitFor(controller.loadUserIdAndNotes());
            QCOMPARE(controller.noteList()->count(), 0);
            QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"first"_s)));
            QCoro::waitFor(controller.addNote(makeNote(u"n2"_s, u"second"_s)));
            QCoro::waitFor(controller.addNote(makeNote(u"n3"_s, u"third"_s)));
            QCOMPARE(shownIds(controller), (QStringList{u"n3"_s, u"n2"_s, u"n1"_s}));
            QCOMPARE(idsOf(controller.userNotes()), (QStringList{u"n1"_s, u"n2"_s, u"n3"_s}));
        }
        Storage::close();
        NoteController restarted;
        QCoro::waitFor(restarted.loadUserIdAndNotes());
        QCOMPARE(shownIds(restarted), (QStringList{u"n3"_s, u"n2"_s, u"n1"_s}));
        QCOMPARE(restarted.noteList()->notes().front()->note().title, u"third"_s);
        // The note was added without an owner, so this one comes from the store's stamping.
        QCOMPARE(restarted.noteList()->notes().front()->note().userId, std::optional(u"user-a"_s));
    }

    // Switches from one user to the other and back with the same controller, so notes left over
    // from the earlier load would show up in the counts.
    void usersSeeOnlyTheirOwnNotes()
    {
        NoteController controller;
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCoro::waitFor(controller.addNote(makeNote(u"a1"_s, u"A one"_s)));
        QCoro::waitFor(controller.addNote(makeNote(u"a2"_s, u"A two"_s)));

        setStoredUserId(u"user-b"_s);
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCOMPARE(controller.userId(), std::optional(u"user-b"_s));
        QCOMPARE(controller.noteList()->count(), 0);
        // A note that arrives with someone else's id is stored as B's.
        QCoro::waitFor(controller.addNote(makeNote(u"b1"_s, u"B one"_s, u"user-a"_s)));
        waitStored();
        QCOMPARE(controller.userNotes().front()->userId, std::optional(u"user-b"_s));

        QSqlQuery query(Storage::database());
        // Reads the rows directly, since the controller would show only one user's. Both users'
        // notes share one table, ordered by position.
        QVERIFY(query.exec(u"SELECT note_id, owner FROM notes ORDER BY position"_s));
        QStringList stored;
        while (query.next())
            stored << query.value(0).toString() + u'/' + query.value(1).toString();
        QCOMPARE(stored, (QStringList{u"a1/user-a"_s, u"a2/user-a"_s, u"b1/user-b"_s}));

        setStoredUserId(u"user-a"_s);
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCOMPARE(shownIds(controller), (QStringList{u"a2"_s, u"a1"_s}));
        // The note is stored, but the lookup is made for user-a and must not find it.
        QVERIFY(!QCoro::waitFor(controller.getTranscriptByIdFromStorage(u"b1"_s)));
    }

    // An id may occur more than once: update and lookup act on the first note with it, while
    // delete removes all of them.
    void duplicateIds()
    {
        NoteController controller;
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCoro::waitFor(controller.addNote(makeNote(u"dup"_s, u"older"_s)));
        QCoro::waitFor(controller.addNote(makeNote(u"other"_s, u"other"_s)));
        QCoro::waitFor(controller.addNote(makeNote(u"dup"_s, u"newer"_s)));
        QCOMPARE(controller.noteList()->count(), 3);

        QCoro::waitFor(controller.updateNote(makeNote(u"dup"_s, u"older, edited"_s)));
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QStringList titles;
        for (const auto &note : controller.userNotes())
            titles << note->title;
        // The edited note keeps its place at the front and the newer one with the same id is
        // unchanged.
        QCOMPARE(titles, (QStringList{u"older, edited"_s, u"other"_s, u"newer"_s}));
        // The lookup gives the first stored one, as a copy read from the store.
        const auto found = QCoro::waitFor(controller.getTranscriptByIdFromStorage(u"dup"_s));
        QVERIFY(found);
        QCOMPARE(found->title, u"older, edited"_s);

        QCoro::waitFor(controller.deleteNote(u"dup"_s));
        QCOMPARE(shownIds(controller), QStringList{u"other"_s});
        // Counts the rows as well, so that both duplicates are gone from the database and not just
        // from the list.
        QCOMPARE(rowCount(), 1);
    }

    // An edit that arrives after its note was deleted must not bring the note back or report
    // success.
    void updateAfterDeleteWritesNothing()
    {
        NoteController controller;
        QSignalSpy notified(&controller, &NoteController::noteUpdated);
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"kept"_s)));
        QCoro::waitFor(controller.addNote(makeNote(u"n2"_s, u"gone"_s)));
        QCoro::waitFor(controller.deleteNote(u"n2"_s));
        QCoro::waitFor(controller.updateNote(makeNote(u"n2"_s, u"late edit"_s)));
        QCOMPARE(notified.count(), 0);
        QCOMPARE(rowCount(), 1);
        // The counterpart: an update of a note that exists does notify, so the zero above is not
        // due to a spy that hears nothing.
        QCoro::waitFor(controller.updateNote(makeNote(u"n1"_s, u"edited"_s)));
        QCOMPARE(notified.count(), 1);
        QCOMPARE(notified.at(0).at(0).toString(), u"Note Updated"_s);
        QCOMPARE(notified.at(0).at(1).toString(), u"Note has been updated"_s);
        // Deleting an id no note has changes nothing.
        QCoro::waitFor(controller.deleteNote(u"nothing"_s));
        QCOMPARE(rowCount(), 1);
    }

    void lookups_data()
    {
        // The id is optional because the lookup accepts an absent one and answers it like an
        // unknown id.
        QTest::addColumn<Owner>("id");
        QTest::addColumn<QString>("expectedTitle");
        QTest::newRow("absent id") << Owner() << QString();
        QTest::newRow("own note") << Owner(u"mine"_s) << u"mine"_s;
        QTest::newRow("another user's note") << Owner(u"theirs"_s) << QString();
        QTest::newRow("unknown id") << Owner(u"nope"_s) << QString();
    }

    // The other user's note is stored first and the run ends as user-a, so all four lookups are
    // made by user-a. An empty title stands for nothing found.
    void lookups()
    {
        QFETCH(Owner, id);
        QFETCH(QString, expectedTitle);
        NoteController controller;
        setStoredUserId(u"user-b"_s);
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCoro::waitFor(controller.addNote(makeNote(u"theirs"_s, u"theirs"_s)));
        setStoredUserId(u"user-a"_s);
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCoro::waitFor(controller.addNote(makeNote(u"mine"_s, u"mine"_s)));

        const auto found = QCoro::waitFor(controller.getTranscriptByIdFromStorage(id));
        QCOMPARE(found ? found->title : QString(), expectedTitle);
    }

    // A lookup that has begun reading must still answer with the newest version if the note is
    // edited before it finishes.
    void lookupSeesAChangeQueuedWhileItReads()
    {
        NoteController controller;
        setStoredUserId(u"user-a"_s);
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"first"_s)));
        waitStored();
        // Another process holds the write lock: the lookup reads the stored text (nothing is
        // queued), and the edit that comes while it reads waits for the lock.
        DatabaseLock holder;
        QVERIFY(holder.lock());
        // Started but not awaited, so that the edit on the next line falls between its start and
        // its end.
        auto lookup = controller.getTranscriptByIdFromStorage(u"n1"_s);
        QCoro::waitFor(controller.updateNote(makeNote(u"n1"_s, u"edited"_s)));
        const auto found = QCoro::waitFor(std::move(lookup));
        QVERIFY(found);
        // The row still holds "first" at this moment because the lock keeps the edit out, so the
        // title can only come from the queued change.
        QCOMPARE(found->title, u"edited"_s);
        holder.release();
        waitStored();
        QCOMPARE(storedTitles(), QStringList{u"edited"_s});
    }

    // The list has six entries: three notes that can be read, one of them without an id, and three
    // that cannot. The move must keep all six and remove the old entry.
    void legacyListIsMovedIntoRows()
    {
        const Json a1 = makeNote(u"a1"_s, u"A one"_s, u"user-a"_s).toJson();
        const Json b1 = makeNote(u"b1"_s, u"B one"_s, u"user-b"_s).toJson();
        Json a2 = makeNote(u"a2"_s, u"A two"_s, u"user-a"_s).toJson();
        a2.erase("_id"); // earlier versions may have stored notes without an id
        // Valid JSON, but with a text in "duration" that makes the note unreadable; it shows that
        // parsing the JSON alone is not enough.
        Json wrongType = makeNote(u"bad"_s, u"bad"_s, u"user-a"_s).toJson();
        wrongType["duration"] = "long";
        Json legacy = Json::array();
        legacy.push_back(a1.dump());
        legacy.push_back("{not json");
        legacy.push_back(b1.dump());
        legacy.push_back(wrongType.dump());
        legacy.push_back(a2.dump());
        legacy.push_back(42);
        QVERIFY(PreferenceStore::setString(NoteStore::kLegacyKey, QString::fromStdString(legacy.dump())));

        // Each call swallows one matching warning and fails the test if that warning does not
        // come, so the number of calls matters.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be read|not a JSON object"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be read|not a JSON object"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be read; they are kept"_s));
        NoteController controller;
        QCoro::waitFor(controller.loadUserIdAndNotes());
        // The old entry is gone once its content is in rows, so it is not moved a second time at
        // the next load.
        QVERIFY(!PreferenceStore::contains(NoteStore::kLegacyKey));
        QCOMPARE(controller.noteList()->count(), 2);
        QCOMPARE(controller.userNotes().at(0)->id, u"a1"_s);
        QCOMPARE(controller.userNotes().at(1)->title, u"A two"_s);
        // The note without an id got one for good when it was moved.
        const QString givenId = controller.userNotes().at(1)->id;
        // The id is made up during the move and not known here, so its length is checked and then
        // that another load gives the same one.
        QCOMPARE(givenId.size(), 36);
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCOMPARE(controller.userNotes().at(1)->id, givenId);
        waitStored();
        QCOMPARE(NoteStore::unreadableCount(), 3);

        // Unreadable entries stay, unchanged, whatever the user does.
        QCoro::waitFor(controller.addNote(makeNote(u"a3"_s, u"A three"_s)));
        // Writing and deleting for the same user are the operations that might sweep up rows
        // nobody can read; the count afterwards must still be 3.
        QCoro::waitFor(controller.deleteNote(u"a1"_s));
        waitStored();
        QCOMPARE(NoteStore::unreadableCount(), 3);
        QSqlQuery query(Storage::database());
        QVERIFY(query.exec(u"SELECT json FROM notes WHERE readable = 0 ORDER BY position"_s));
        QStringList kept;
        while (query.next())
            kept << query.value(0).toString();
        // The texts are kept as they were and in list order. The entry that was a number rather
        // than a text is kept as "42".
        QCOMPARE(kept, (QStringList{u"{not json"_s, QString::fromStdString(wrongType.dump()), u"42"_s}));

        // The move sorted the entries by their own owner, although it ran while user-a was
        // current.
        setStoredUserId(u"user-b"_s);
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCOMPARE(shownIds(controller), QStringList{u"b1"_s});
    }

    void textsChangedOutsideTheStore_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expectedTitles");
        QTest::addColumn<bool>("warned");
        QTest::newRow("made unreadable") << u"UPDATE notes SET json = '{broken' WHERE note_id = 'n2'"_s
                                         << QStringList{u"one"_s, u"three"_s} << true;
        // The title becomes the number 2, so the text is still JSON but no longer a note; it is
        // treated like broken text.
        QTest::newRow("wrong value type") << u"UPDATE notes SET json = replace(json, '\"title\":\"two\"', "
                                             "'\"title\":2') WHERE note_id = 'n2'"_s
                                          << QStringList{u"one"_s, u"three"_s} << true;
        // The digest column keeps its old value here, so it no longer belongs to the text; the
        // note is to be read with its new title all the same.
        QTest::newRow("changed but readable")
            << u"UPDATE notes SET json = replace(json, '\"two\"', "
               "'\"two, changed\"') WHERE note_id = 'n2'"_s
            << QStringList{u"one"_s, u"two, changed"_s, u"three"_s} << false;
        QTest::newRow("no digests kept")
            << u"UPDATE notes SET digest = NULL"_s << QStringList{u"one"_s, u"two"_s, u"three"_s} << false;
    }

    // The rows are changed with SQL between two controllers, so the second meets texts the store
    // did not write.
    void textsChangedOutsideTheStore()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, expectedTitles);
        QFETCH(bool, warned);
        {
            NoteController writer;
            QCoro::waitFor(writer.loadUserIdAndNotes());
            QCoro::waitFor(writer.addNote(makeNote(u"n1"_s, u"one"_s)));
            QCoro::waitFor(writer.addNote(makeNote(u"n2"_s, u"two"_s)));
            QCoro::waitFor(writer.addNote(makeNote(u"n3"_s, u"three"_s)));
        }
        execSql(change);
        QSqlQuery before(Storage::database());
        // All texts joined into one string, so a single comparison at the end shows whether any of
        // them was rewritten.
        QVERIFY(before.exec(u"SELECT group_concat(json, '|') FROM notes"_s) && before.next());
        const QString storedBefore = before.value(0).toString();
        // Ends the read, so that this statement does not stay open on the database during the
        // writes that follow.
        before.finish();

        // The warnings are expected only for the cases that make a row unreadable; for the others,
        // waiting for them would fail the test.
        if (warned) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be read"_s));
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"1 stored notes could not be read; they are kept"_s));
        }
        NoteController controller;
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QStringList titles;
        for (const auto &note : controller.userNotes())
            titles << note->title;
        QCOMPARE(titles, expectedTitles);
        // Reading changes nothing stored; a later change leaves the other rows as they are.
        QCoro::waitFor(controller.addNote(makeNote(u"n4"_s, u"four"_s)));
        waitStored();
        QSqlQuery after(Storage::database());
        QVERIFY(after.exec(u"SELECT group_concat(json, '|') FROM notes WHERE note_id <> 'n4'"_s) &&
                after.next());
        QCOMPARE(after.value(0).toString(), storedBefore);
    }

    void tableWithoutDigestColumnIsRead()
    {
        // A table as made before texts carried a digest.
        execSql(u"CREATE TABLE notes (position INTEGER PRIMARY KEY, owner TEXT, note_id TEXT, json TEXT NOT "
                u"NULL, "
                "readable INTEGER NOT NULL DEFAULT 1)"_s);
        // The old table must exist before the store first looks for it, which is why this is done
        // ahead of the controller.
        const QString text = textOf(makeNote(u"old"_s, u"from before"_s, u"user-a"_s));
        QSqlQuery insert(Storage::database());
        insert.prepare(u"INSERT INTO notes(owner, note_id, json) VALUES('user-a', 'old', ?)"_s);
        insert.addBindValue(text);
        QVERIFY(insert.exec());
        NoteController controller;
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCOMPARE(shownIds(controller), QStringList{u"old"_s});
        QCoro::waitFor(controller.updateNote(makeNote(u"old"_s, u"edited"_s)));
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCOMPARE(controller.userNotes().front()->title, u"edited"_s);
        // The edit wrote a digest, so the missing column was added to the old table along the way
        // and not just tolerated.
        QCOMPARE(rowCount(u"digest IS NOT NULL"_s), 1);
    }

    // A value that cannot be taken for a list is left where it is, unchanged, and the load goes on
    // with no notes.
    void legacyValueThatIsNoListStays()
    {
        QVERIFY(PreferenceStore::setString(NoteStore::kLegacyKey, u"{\"not\": \"a list\"}"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not a list"_s));
        NoteController controller;
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCOMPARE(PreferenceStore::getString(NoteStore::kLegacyKey),
                 std::optional(u"{\"not\": \"a list\"}"_s));
        QCOMPARE(controller.noteList()->count(), 0);
    }

    // Here the database itself refuses the insert instead of being locked. The note counts as
    // accepted, is kept and tried again until it is stored.
    void refusedWriteIsKeptAndRetried()
    {
        NoteController controller;
        QSignalSpy delayed(&controller, &NoteController::storeDelayed);
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"one"_s)));
        // A row that cannot be read belongs to nobody's working copy and must survive.
        execSql(u"INSERT INTO notes(owner, note_id, json) VALUES('user-a', 'x', '{broken')"_s);
        execSql(
            u"CREATE TRIGGER refuse BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"insert failed"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be stored yet; it is kept"_s));
        // The add succeeds for the caller although the row was refused, because the note is kept
        // in the meantime.
        QVERIFY(!QCoro::waitFor(fails(controller.addNote(makeNote(u"n2"_s, u"two"_s)))));
        QCOMPARE(shownIds(controller), (QStringList{u"n2"_s, u"n1"_s}));
        // The refusal is noticed when the queued write is tried, some time after addNote() has
        // returned, hence the polling.
        QTRY_VERIFY(controller.storeWaiting());
        QCOMPARE(delayed.count(), 1);
        QCoro::waitFor(controller.addNote(makeNote(u"n3"_s, u"three"_s)));
        // The second note waits behind the first rather than overtaking it, which keeps the order
        // once both are stored.
        QCOMPARE(controller.pendingWrites(), 2);

        // Run directly and not through execSql(), which would first wait for the queue that this
        // very trigger is holding up.
        QSqlQuery drop(Storage::database());
        QVERIFY(drop.exec(u"DROP TRIGGER refuse"_s));
        QTRY_COMPARE(controller.pendingWrites(), 0);
        QVERIFY(!controller.storeWaiting());
        // Still one: the user is told when storing is first delayed, not again for each note or
        // retry.
        QCOMPARE(delayed.count(), 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be read"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be read; they are kept"_s));
        QCoro::waitFor(controller.loadUserIdAndNotes());
        // The order is that of adding, so the refused note has not moved behind the one added
        // after it.
        QCOMPARE(shownIds(controller), (QStringList{u"n3"_s, u"n2"_s, u"n1"_s}));
        QCOMPARE(rowCount(u"json = '{broken'"_s), 1);
        QTRY_VERIFY(!QFile::exists(NoteJournal::path())); // tidied after the last write
    }

    // Each step reads "verb id title". The expected titles are in stored order, oldest first.
    void busyDatabase_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("added") << QStringList{u"add n2 two"_s} << QStringList{u"one"_s, u"two"_s};
        QTest::newRow("added, then edited") << QStringList{u"add n2 two"_s, u"edit n2 two, edited"_s}
                                            << QStringList{u"one"_s, u"two, edited"_s};
        QTest::newRow("added, then deleted")
            << QStringList{u"add n2 two"_s, u"delete n2"_s} << QStringList{u"one"_s};
        // Three changes to one note are queued together and must end as a single row with the last
        // title.
        QTest::newRow("stored one edited, then deleted, then added again")
            << QStringList{u"edit n1 one, edited"_s, u"delete n1"_s, u"add n1 one, again"_s}
            << QStringList{u"one, again"_s};
    }

    // Makes changes while another process holds the write lock, then checks four views: the list
    // at once, the list after a reload, the rows before the release and the rows after it.
    void busyDatabase()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        NoteController controller;
        QSignalSpy delayed(&controller, &NoteController::storeDelayed);
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"one"_s)));
        // The first note is stored before the lock is taken, so it is the row the locked-out
        // changes start from.
        waitStored();

        DatabaseLock other;
        QVERIFY(other.lock());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be stored yet; it is kept"_s));
        for (const QString &step : steps) {
            const QString verb = step.section(u' ', 0, 0);
            const QString id = step.section(u' ', 1, 1);
            // Everything from the third word on, so a title may contain spaces: "edit n2 two,
            // edited" gives "two, edited".
            const QString title = step.section(u' ', 2);
            if (verb == u"add"_s)
                QVERIFY(!QCoro::waitFor(fails(controller.addNote(makeNote(id, title)))));
            else if (verb == u"edit"_s)
                QCoro::waitFor(controller.updateNote(makeNote(id, title)));
            else
                QCoro::waitFor(controller.deleteNote(id));
        }
        QStringList newestFirst(expected.rbegin(), expected.rend());
        // Shown at once, and again by a reload while the lock is held.
        QCOMPARE(shownTitles(controller), newestFirst);
        QTRY_VERIFY(controller.storeWaiting());
        QCOMPARE(delayed.count(), 1);
        QCOMPARE(delayed.at(0).at(1).toString(),
                 u"The notes database is busy; this note will be stored as soon as it is free."_s);
        // The reload reads rows that are out of date and must put the waiting changes on top of
        // them.
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCOMPARE(shownTitles(controller), newestFirst);
        // The row still holds the old title, which proves that the lists above did not come from
        // the database.
        QCOMPARE(storedTitles(), QStringList{u"one"_s});

        other.release();
        QTRY_COMPARE(controller.pendingWrites(), 0);
        QVERIFY(!controller.storeWaiting());
        QCOMPARE(storedTitles(), expected);
        QTRY_VERIFY(!QFile::exists(NoteJournal::path())); // tidied after the last write
        // A new controller has no queue from before, so this shows what the rows alone give.
        NoteController restarted;
        QCoro::waitFor(restarted.loadUserIdAndNotes());
        QCOMPARE(shownTitles(restarted), newestFirst);
    }

    void pendingNoteOutlivesTheProcess_data()
    {
        // The two cases end the process on either side of the write. In the second the note is
        // both a row and an entry in the pending-notes file, and must not appear twice.
        QTest::addColumn<bool>("storedBeforeTheEnd");
        QTest::newRow("not stored before the end") << false;
        QTest::newRow("stored, but the pending file not yet tidied") << true;
    }

    void pendingNoteOutlivesTheProcess()
    {
        QFETCH(bool, storedBeforeTheEnd);
        QByteArray pendingFile;
        {
            NoteController controller;
            QCoro::waitFor(controller.loadUserIdAndNotes());
            QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"one"_s)));
            DatabaseLock other;
            QVERIFY(other.lock());
            QCoro::waitFor(controller.addNote(makeNote(u"n2"_s, u"two"_s)));
            // Copied while the note is waiting, since the file is removed after the last write and
            // the second case needs to put it back.
            pendingFile = readJournal();
            // The note is a JSON text inside another JSON text, so its quotes appear in the file
            // with a backslash before them.
            QVERIFY(pendingFile.contains("\"_id\\\":\\\"n2\\\""));
            if (storedBeforeTheEnd) {
                other.release();
                waitStored();
                QCOMPARE(storedTitles(), (QStringList{u"one"_s, u"two"_s}));
            }
            endProcess();
        }
        if (storedBeforeTheEnd) {
            // Puts the file back as it was before tidying, beside the row that has been stored
            // since.
            QVERIFY(writeJournal(pendingFile));
        }

        NoteController restarted;
        QCoro::waitFor(restarted.loadUserIdAndNotes());
        // Exactly two notes: the waiting one is taken up if it was not stored, and recognised if
        // it was.
        QCOMPARE(shownTitles(restarted), (QStringList{u"two"_s, u"one"_s}));
        waitStored();
        QCOMPARE(storedTitles(), (QStringList{u"one"_s, u"two"_s}));
        QTRY_VERIFY(!QFile::exists(NoteJournal::path())); // tidied after the last write
    }

    void changesMadeWhileTheDatabaseIsBusyOutliveTheProcess_data()
    {
        // True for rows without an entry key, which a change waiting in the file can refer to only
        // by the row itself.
        QTest::addColumn<bool>("keyless");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("stored note renamed")
            << false << QStringList{u"edit n1 one, renamed"_s} << QStringList{u"one, renamed"_s, u"two"_s};
        QTest::newRow("stored note deleted") << false << QStringList{u"delete n1"_s} << QStringList{u"two"_s};
        QTest::newRow("rows of an earlier version: one renamed twice, the other deleted")
            << true << QStringList{u"edit n2 two, once"_s, u"edit n2 two, twice"_s, u"delete n1"_s}
            << QStringList{u"two, twice"_s};
        QTest::newRow("rows of an earlier version: one renamed, then deleted")
            << true << QStringList{u"edit n1 one, renamed"_s, u"delete n1"_s} << QStringList{u"two"_s};
        // The delete and the add concern the same id, so applying them in the wrong order, or
        // matching by id alone, would lose the new note.
        QTest::newRow("deleted, then one with its id added")
            << false << QStringList{u"delete n2"_s, u"add n2 two, again"_s}
            << QStringList{u"one"_s, u"two, again"_s};
    }

    void changesMadeWhileTheDatabaseIsBusyOutliveTheProcess()
    {
        QFETCH(bool, keyless);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        {
            NoteController controller;
            QCoro::waitFor(controller.loadUserIdAndNotes());
            QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"one"_s)));
            QCoro::waitFor(controller.addNote(makeNote(u"n2"_s, u"two"_s)));
            if (keyless) {
                // Stored before notes carried a pending-notes key: known by their rows alone.
                execSql(u"UPDATE notes SET entry_key = NULL"_s);
                // Loaded again so that the working copy, too, knows the notes without their keys.
                QCoro::waitFor(controller.loadUserIdAndNotes());
            }
            waitStored();
            DatabaseLock other;
            QVERIFY(other.lock());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be stored yet; it is kept"_s));
            // Every change must be acknowledged even though none can be stored yet; from here on
            // the pending-notes file alone carries them.
            for (const QString &step : steps) {
                const QString verb = step.section(u' ', 0, 0);
                const QString id = step.section(u' ', 1, 1);
                const QString title = step.section(u' ', 2);
                if (verb == u"add"_s)
                    QVERIFY(!QCoro::waitFor(fails(controller.addNote(makeNote(id, title)))));
                else if (verb == u"edit"_s)
                    QVERIFY(!QCoro::waitFor(fails(controller.updateNote(makeNote(id, title)))));
                else
                    QVERIFY(!QCoro::waitFor(fails(controller.deleteNote(id))));
            }
            QTRY_VERIFY(controller.storeWaiting());
            // Nothing has reached the rows, so what the next controller shows beyond this comes
            // from the file.
            QCOMPARE(storedTitles(), (QStringList{u"one"_s, u"two"_s}));
            // Quit, logout or a crash while the lock is still held.
            endProcess();
        }

        NoteController restarted;
        QCoro::waitFor(restarted.loadUserIdAndNotes());
        QCOMPARE(shownTitles(restarted), QStringList(expected.rbegin(), expected.rend()));
        waitStored();
        QCOMPARE(storedTitles(), expected);
        QTRY_VERIFY(!QFile::exists(NoteJournal::path())); // tidied after the last write
        // Applied once: a second start finds the same.
        endProcess();
        NoteController again;
        QCoro::waitFor(again.loadUserIdAndNotes());
        waitStored();
        // A waiting change applied again at the second start would show here as a duplicate or as
        // a title set back.
        QCOMPARE(storedTitles(), expected);
    }

    // Sets the row back to the older title and puts the pending file back beside it. Recovery must
    // overwrite that row with the file's version, neither keeping the old one nor adding another.
    void recoveryStoresTheLatestVersionOverAnEarlierOne()
    {
        // The add of a note reached the database, its edit did not, and the process ended.
        QByteArray pendingFile;
        {
            NoteController controller;
            QCoro::waitFor(controller.loadUserIdAndNotes());
            DatabaseLock other;
            QVERIFY(other.lock());
            QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"first version"_s)));
            QCoro::waitFor(controller.updateNote(makeNote(u"n1"_s, u"latest version"_s)));
            // Taken after the edit, so the file already holds the latest version although neither
            // change has been stored.
            pendingFile = readJournal();
            other.release();
            waitStored();
            endProcess();
        }
        // Turns the stored row into what it would be had only the add been written.
        execSql(u"UPDATE notes SET json = replace(json, 'latest version', 'first version')"_s);
        QCOMPARE(storedTitles(), QStringList{u"first version"_s});
        QVERIFY(writeJournal(pendingFile));

        NoteController restarted;
        QCoro::waitFor(restarted.loadUserIdAndNotes());
        waitStored();
        QCOMPARE(storedTitles(), QStringList{u"latest version"_s});
        QCOMPARE(shownTitles(restarted), QStringList{u"latest version"_s});
    }

    // The lock is declared outside the inner block, so it is still held when the first controller
    // is gone and the second one loads.
    void aRestartWhileTheDatabaseIsBusyShowsTheLatestVersion()
    {
        // A rename reached the pending-notes file and not the database, and another process
        // still holds the database when the app starts again.
        DatabaseLock other;
        {
            NoteController controller;
            QCoro::waitFor(controller.loadUserIdAndNotes());
            QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"first version"_s)));
            waitStored();
            QVERIFY(other.lock());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be stored yet; it is kept"_s));
            QVERIFY(!QCoro::waitFor(fails(controller.updateNote(makeNote(u"n1"_s, u"latest version"_s)))));
            endProcess();
        }
        // A lock keeps writers out, not readers: the row can be read, and it still has the old
        // title.
        QCOMPARE(storedTitles(), QStringList{u"first version"_s});

        NoteController restarted;
        QCoro::waitFor(restarted.loadUserIdAndNotes());
        // Shown as it was last saved, and a checkbox ticked now keeps that version.
        QCOMPARE(shownTitles(restarted), QStringList{u"latest version"_s});
        QVERIFY(!QCoro::waitFor(fails(restarted.updateStoredNote(
            u"n1"_s, [](TranscriptModel &note) { note.summary = u"- [x] ticked"_s; }))));
        other.release();
        waitStored();
        // The later change touched the summary only, so an old title here would mean it had been
        // built on the outdated row.
        QCOMPARE(storedTitles(), QStringList{u"latest version"_s});
        QCOMPARE(restarted.noteWithId(u"n1"_s)->summary, std::optional<QString>(u"- [x] ticked"_s));
    }

    void savingOneFieldLeavesTheOtherFieldsTypingUnsaved_data()
    {
        // With writes queued, the saved note is worked out while the database cannot be written;
        // with none, the stored row is up to date. The result must be the same.
        QTest::addColumn<bool>("writesQueued");
        QTest::newRow("nothing queued") << false;
        QTest::newRow("writes queued behind a busy database") << true;
    }

    // There are two versions of the note to keep apart: the one in memory with the typed title,
    // and the stored one that the saved transcript is to be added to.
    void savingOneFieldLeavesTheOtherFieldsTypingUnsaved()
    {
        // A title typed and not saved stays out of storage when the transcript is saved.
        QFETCH(bool, writesQueued);
        NoteController controller;
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"stored title"_s)));
        waitStored();
        DatabaseLock other;
        if (writesQueued) {
            QVERIFY(other.lock());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be stored yet; it is kept"_s));
            // A write of a different note is enough to keep the queue occupied while the first
            // note is saved.
            QCoro::waitFor(controller.addNote(makeNote(u"n2"_s, u"another note"_s)));
            QTRY_VERIFY(controller.storeWaiting());
        }
        // Changes the working copy and nothing else, as typing does before it is saved.
        controller.editInMemory(u"n1"_s, [](TranscriptModel &note) { note.title = u"typed title"_s; });
        QCOMPARE(controller.noteWithId(u"n1"_s)->title, u"typed title"_s);
        QVERIFY(!QCoro::waitFor(fails(controller.updateStoredNote(
            u"n1"_s, [](TranscriptModel &note) { note.text = u"saved transcript"_s; }))));
        other.release();
        waitStored();
        // Saving the in-memory note as a whole would have stored the typed title along with the
        // transcript.
        QCOMPARE(storedTitles(u"note_id = 'n1'"_s), QStringList{u"stored title"_s});
        NoteController restarted;
        QCoro::waitFor(restarted.loadUserIdAndNotes());
        QCOMPARE(restarted.noteWithId(u"n1"_s)->title, u"stored title"_s);
        QCOMPARE(restarted.noteWithId(u"n1"_s)->text, u"saved transcript"_s);
    }

    void aRowPositionTakenByAnotherNoteIsLeftAlone()
    {
        // A removal read back from the pending-notes file names a row by its position; a note
        // added since may hold that position now.
        NoteController controller;
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"one"_s)));
        QCoro::waitFor(controller.addNote(makeNote(u"n2"_s, u"two"_s)));
        waitStored();
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QSqlQuery query(Storage::database());
        QVERIFY(query.exec(u"SELECT position FROM notes WHERE note_id = 'n2'"_s) && query.next());
        // Remembered before the delete, because both the entry in the file and the new row below
        // are to use this position.
        const qint64 position = query.value(0).toLongLong();
        query.finish();
        QCoro::waitFor(controller.deleteNote(u"n2"_s));
        waitStored();
        // An entry asking for the removal of n2 at that row, written by hand as an earlier run
        // could have left it.
        QVERIFY(writeJournal(R"({"key":"row:)" + QByteArray::number(position) +
                             R"(","state":"drop","owner":"user-a","session":null,"note":"","id":"n2"})"
                             "\n"));
        execSql(u"INSERT INTO notes(position, owner, note_id, json) VALUES(%1, 'user-a', 'n3', '%2')"_s
                    .arg(position)
                    .arg(textOf(makeNote(u"n3"_s, u"three"_s, u"user-a"_s))));
        // Makes the next load read the pending-notes file again, now that the position belongs to
        // n3.
        endProcess();

        NoteController restarted;
        QCoro::waitFor(restarted.loadUserIdAndNotes());
        waitStored();
        // The entry names n2 while the row holds n3, so the position alone must not be enough to
        // remove it.
        QCOMPARE(storedTitles(), (QStringList{u"one"_s, u"three"_s}));
    }

    void changesThatCannotBeWrittenDownWaitForTheDatabase_data()
    {
        QTest::addColumn<bool>("databaseBusy");
        QTest::newRow("database free: stored, then acknowledged") << false;
        QTest::newRow("database busy: reported as not saved") << true;
    }

    // When the pending-notes file cannot be written, a change is acknowledged only once it is in
    // the database. If that takes longer than the wait set here, the caller gets a failure, but
    // the change stays queued.
    void changesThatCannotBeWrittenDownWaitForTheDatabase()
    {
        QFETCH(bool, databaseBusy);
        NoteController controller;
        // Long enough for a free database on a loaded machine; a busy one is to outlast it.
        controller.setDurableWait(std::chrono::milliseconds(databaseBusy ? 300 : 20000));
        QSignalSpy delayed(&controller, &NoteController::storeDelayed);
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"one"_s)));
        waitStored();
        // The file has to be gone before a folder can be made at its path in the next step.
        QTRY_VERIFY(!QFile::exists(NoteJournal::path()));
        // A full disk, as far as the pending-notes file goes.
        QVERIFY(QDir().mkpath(NoteJournal::path()));
        // Removes the folder however the test ends, including through a failed check that returns
        // early.
        auto unblock = qScopeGuard([] { QDir(NoteJournal::path()).removeRecursively(); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"pending-notes file cannot be written"_s));
        DatabaseLock other;
        if (databaseBusy) {
            QVERIFY(other.lock());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be stored yet; it is kept"_s));
        }
        m_notifications->calls.clear();

        // The update fails exactly when the database is busy; when it is free the call waits for
        // the write and succeeds.
        QCOMPARE(QCoro::waitFor(fails(controller.updateNote(makeNote(u"n1"_s, u"one, edited"_s)))),
                 databaseBusy);
        // Looked for among all the notices, since a busy database also causes the general one
        // about a delayed write.
        const bool toldNotSaved =
            std::any_of(delayed.cbegin(), delayed.cend(), [](const QList<QVariant> &told) {
                return told.at(0).toString() == u"Change not saved yet"_s;
            });
        QCOMPARE(toldNotSaved, databaseBusy);
        if (!databaseBusy)
            QCOMPARE(storedTitles(), QStringList{u"one, edited"_s});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"pending-notes file cannot be written"_s));
        QCOMPARE(QCoro::waitFor(fails(controller.addNote(makeNote(u"n2"_s, u"two"_s)))), databaseBusy);
        // Sent last on the same connection: once it has arrived, any notification of the update
        // would have arrived before it.
        QCoro::waitFor(NotificationService::showNotification(u"marker"_s, u"end"_s));
        QTRY_VERIFY(!m_notifications->calls.isEmpty() &&
                    m_notifications->calls.constLast().summary == u"marker"_s);
        // The confirmation is posted only for a change that was really saved; in the busy case
        // something else, at the latest the marker, comes first.
        QCOMPARE(m_notifications->calls.first().summary == u"Note Updated"_s, !databaseBusy);

        // Whatever was not acknowledged is still stored once the database is free.
        other.release();
        waitStored();
        // Both changes are stored in the end, so the reported failure meant "not yet" and not
        // "given up".
        QCOMPARE(storedTitles(), (QStringList{u"one, edited"_s, u"two"_s}));
    }

    void unknownUserSeesNoStoredRows_data()
    {
        // Three ways of having no known user: the id "0", an empty id and no id at all. The
        // controller must treat them alike.
        QTest::addColumn<Owner>("stored");
        QTest::newRow("0") << Owner(u"0"_s);
        QTest::newRow("empty") << Owner(QString());
        QTest::newRow("none") << Owner();
    }

    void unknownUserSeesNoStoredRows()
    {
        QFETCH(Owner, stored);
        // The rows are inserted before any controller has loaded, so the table has to be made
        // here.
        NoteStore::ensureTable(Storage::database());
        // One row for "0", one for no owner and one for a real user. The first two would match if
        // the stored id were simply compared with the owner column.
        for (const QString &owner : {u"'0'"_s, u"NULL"_s, u"'user-a'"_s})
            execSql(u"INSERT INTO notes(owner, note_id, json) VALUES(%1, 'old', '%2')"_s.arg(
                owner, textOf(makeNote(u"old"_s, u"old"_s))));
        if (stored)
            QCoro::waitFor(PreferencesUtil::saveUserId(*stored));
        else
            setStoredUserId(std::nullopt);
        NoteController controller;
        QCoro::waitFor(controller.loadUserIdAndNotes());
        // "0" and the empty text are not passed on as ids; the controller reports no user for
        // them.
        QVERIFY(!controller.userId());
        QCOMPARE(controller.noteList()->count(), 0);
        QVERIFY(!QCoro::waitFor(controller.getTranscriptByIdFromStorage(u"old"_s)));
    }

    void noteTakenBeforeTheProfileGoesToItsAuthor_data()
    {
        QTest::addColumn<bool>("restartFirst");
        QTest::newRow("profile arrives") << false;
        QTest::newRow("restart, then profile arrives") << true;
    }

    // A note taken between signing in and learning the user's id is shown and kept, but not stored
    // until the id is known, and then stored as that user's.
    void noteTakenBeforeTheProfileGoesToItsAuthor()
    {
        QFETCH(bool, restartFirst);
        auto controller = std::make_unique<NoteController>();
        QCoro::waitFor(controller->loadUserIdAndNotes());
        QCoro::waitFor(controller->addNote(makeNote(u"a1"_s, u"earlier"_s)));
        waitStored(); // only the note taken before the profile is to wait below
        setStoredUserId(std::nullopt);
        // The controller notices the removed id by itself, some time later, so the list is polled
        // instead of loaded.
        QTRY_COMPARE(controller->noteList()->count(), 0);

        // Signed in; the profile has not been read yet.
        QCoro::waitFor(PreferencesUtil::saveUserId(u"0"_s));
        QSignalSpy delayed(controller.get(), &NoteController::storeDelayed);
        QCoro::waitFor(controller->loadUserIdAndNotes());
        QCoro::waitFor(controller->addNote(makeNote(u"a2"_s, u"recorded at once"_s, u"0"_s)));
        QCOMPARE(shownTitles(*controller), QStringList{u"recorded at once"_s});
        QVERIFY(controller->storeWaiting());
        QCOMPARE(delayed.count(), 1);
        QCOMPARE(controller->pendingWrites(), 1);
        // The note waits outside the table, so there is no row without a proper owner that would
        // have to be corrected later.
        QCOMPARE(rowCount(u"note_id = 'a2'"_s), 0);

        // The waiting note must also survive a restart, with the id still unknown on the other
        // side.
        if (restartFirst) {
            controller.reset();
            endProcess();
            controller = std::make_unique<NoteController>();
            QCoro::waitFor(controller->loadUserIdAndNotes());
            QCOMPARE(shownTitles(*controller), QStringList{u"recorded at once"_s});
        }
        // The controller follows the stored id on its own.
        QCoro::waitFor(PreferencesUtil::saveUserId(u"user-a"_s));
        QTRY_COMPARE(controller->userId(), Owner(u"user-a"_s));
        // The earlier note comes from its row and the waiting one from the queue; joined, the
        // later one is on top.
        QTRY_COMPARE(shownTitles(*controller), (QStringList{u"recorded at once"_s, u"earlier"_s}));
        QTRY_COMPARE(controller->pendingWrites(), 0);
        QVERIFY(!controller->storeWaiting());
        QCOMPARE(storedTitles(u"owner = 'user-a'"_s), (QStringList{u"earlier"_s, u"recorded at once"_s}));
        // IS NOT also counts rows whose owner is NULL, which a plain <> would pass over.
        QCOMPARE(rowCount(u"owner IS NOT 'user-a'"_s), 0);
    }

    void noteOfASessionThatEndedUnknownGoesToNoOne_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("sign-out") << u"sign-out"_s;
        QTest::newRow("another sign-in") << u"sign-in"_s;
        QTest::newRow("restart, then another sign-in") << u"restart"_s;
    }

    // Here the session ends before its user is known. Whoever signs in next must not be given the
    // note, yet it must not be lost either.
    void noteOfASessionThatEndedUnknownGoesToNoOne()
    {
        QFETCH(QString, ending);
        QCoro::waitFor(PreferencesUtil::saveUserId(u"0"_s));
        auto controller = std::make_unique<NoteController>();
        QCoro::waitFor(controller->loadUserIdAndNotes());
        QCoro::waitFor(controller->addNote(makeNote(u"x1"_s, u"whose?"_s)));

        if (ending == u"sign-out"_s) {
            QCoro::waitFor(PreferencesUtil::removeUserId());
            QTRY_COMPARE(controller->noteList()->count(), 0);
            QCoro::waitFor(PreferencesUtil::saveUserId(u"0"_s));
        } else if (ending == u"sign-in"_s) {
            // Saving the same "0" again counts as a new sign-in, so the controller cannot go by a
            // change of value alone.
            QCoro::waitFor(PreferencesUtil::saveUserId(u"0"_s));
        } else {
            controller.reset();
            endProcess();
            controller = std::make_unique<NoteController>();
            // The sign-in happens before the new controller has loaded, so the waiting note must
            // already belong to an earlier session when it is read back.
            QCoro::waitFor(PreferencesUtil::saveUserId(u"0"_s));
        }
        QCoro::waitFor(controller->loadUserIdAndNotes());
        QCOMPARE(controller->noteList()->count(), 0);
        QCoro::waitFor(PreferencesUtil::saveUserId(u"user-b"_s));
        QTRY_COMPARE(controller->userId(), Owner(u"user-b"_s));
        QCoro::waitFor(controller->loadUserIdAndNotes());
        // Checked again with a known user, since that is the moment at which a waiting note would
        // otherwise be given to its author.
        QCOMPARE(controller->noteList()->count(), 0);
        QTRY_COMPARE(controller->pendingWrites(), 0);
        // Kept, shown to no one (after a restart the pending-notes file is stored in the
        // background).
        QTRY_COMPARE(storedTitles(u"owner IS NULL"_s), QStringList{u"whose?"_s});
        // One row in all: the note is kept once and no copy went to user-b.
        QCOMPARE(rowCount(), 1);
    }

    void updatePostsOneNotification_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("expected");
        // Summary and body joined by a bar, so one text list compares both and the number of calls
        // as well.
        QTest::newRow("stored note") << u"n1"_s << QStringList{u"Note Updated|Note has been updated"_s};
        QTest::newRow("missing note") << u"gone"_s << QStringList();
    }

    void updatePostsOneNotification()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, expected);
        NoteController controller;
        QCoro::waitFor(controller.loadUserIdAndNotes());
        QCoro::waitFor(controller.addNote(makeNote(u"n1"_s, u"one"_s)));
        // Forgets what was posted before, so that only the calls from this update on are counted.
        m_notifications->calls.clear();
        QCoro::waitFor(controller.updateNote(makeNote(id, u"edited"_s)));
        // Calls on one bus connection arrive in order: once this one is in, any earlier is too.
        QCoro::waitFor(NotificationService::showNotification(u"marker"_s, u"end"_s));
        QTRY_VERIFY(!m_notifications->calls.isEmpty() &&
                    m_notifications->calls.constLast().summary == u"marker"_s);
        QStringList posted;
        for (const auto &call : std::as_const(m_notifications->calls)) {
            if (call.summary != u"marker"_s)
                posted << call.summary + u'|' + call.body;
        }
        QCOMPARE(posted, expected);
    }

    void writesBetweenPagesCountOnce_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<bool>("busy");
        // A fresh load holds the newest page only; a reload still holds the older rows of the
        // load before it, which the user can change before the reload reaches them. With the
        // database busy, the write is still queued when the later pages are read.
        for (const bool busy : {false, true}) {
            // Each of the two database states gets five cases for a reload and three for a first
            // load, 16 in all.
            for (const bool reload : {false, true}) {
                const QString load = reload ? u"reload"_s : u"first load"_s;
                for (const QString &write : {u"add"_s, u"update newest"_s, u"delete newest"_s,
                                             u"update oldest"_s, u"delete oldest"_s}) {
                    // On a first load the oldest note is not in the working copy yet when the
                    // change is made, so there is nothing to change.
                    if (!reload && write.endsWith(u"oldest"_s))
                        continue;
                    QTest::newRow(
                        qPrintable(load + u", "_s + write + (busy ? u", database busy"_s : QString())))
                        << write << reload << busy;
                }
            }
        }
    }

    // Changes a note while its list is still being loaded page by page. A page read later may or
    // may not contain that change already, and in either case the note must appear once and in its
    // latest version.
    void writesBetweenPagesCountOnce()
    {
        QFETCH(QString, write);
        QFETCH(bool, reload);
        QFETCH(bool, busy);
        // With a first page of 10 and then 20 at a time, 150 more pages follow, which leaves ample
        // room for a change in between.
        const int count = 3000;
        QVERIFY(storePagedNotes(u"user-a"_s, count));
        QStringList expected;
        for (int i = 0; i < count; ++i)
            expected << u"p%1"_s.arg(i);

        NoteController controller;
        controller.setPageSizes(10, 20);
        if (reload) {
            QCoro::waitFor(controller.loadUserIdAndNotes());
            // Changed by hand meanwhile: the reload's newest page says when it is shown.
            execSql(u"UPDATE notes SET json = replace(json, 'Transcript of', 'Transcript again of') "
                    "WHERE note_id = 'p%1'"_s.arg(count - 1));
        }
        // A first load inserts rows and so is seen through the first spy. A reload finds the rows
        // already there and shows its first page by changing the one edited above.
        QSignalSpy inserted(controller.noteList(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(controller.noteList(), &QAbstractItemModel::dataChanged);
        // Kept and not awaited: the load moves on whenever the event loop runs, including inside
        // the waits below.
        auto loading = controller.loadUserIdAndNotes();
        // The first page may have been read before the load's first suspension returned.
        QSignalSpy &shown = reload ? changed : inserted;
        QVERIFY(!shown.isEmpty() || shown.wait());
        // Between two pages: the first is shown, older ones are still to be read.
        QVERIFY(controller.loading());
        if (!reload)
            QVERIFY(controller.noteList()->count() < count);

        DatabaseLock other;
        if (busy) {
            QVERIFY(other.lock());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be stored yet; it is kept"_s));
        }
        if (write == u"add"_s) {
            QCoro::waitFor(controller.addNote(makeNote(u"added"_s, u"added"_s)));
            expected << u"added"_s;
        } else {
            const QString id = write.endsWith(u"newest"_s) ? u"p%1"_s.arg(count - 1) : u"p0"_s;
            if (write.startsWith(u"update"_s)) {
                QCoro::waitFor(controller.updateNote(makeNote(id, u"edited"_s)));
            } else {
                QCoro::waitFor(controller.deleteNote(id));
                // The note must be missing from the result even if a page that was read earlier
                // still contains it.
                expected.removeOne(id);
            }
        }
        // Lets the remaining pages come in; the change made above has to hold against all of them.
        QCoro::waitFor(std::move(loading));
        QVERIFY(!controller.loading());
        QCOMPARE(idsOf(controller.userNotes()), expected);
        QStringList shownOldestFirst = shownIds(controller);
        std::reverse(shownOldestFirst.begin(), shownOldestFirst.end());
        QCOMPARE(shownOldestFirst, expected);
        if (write.startsWith(u"update"_s)) {
            const QString id = write.endsWith(u"newest"_s) ? u"p%1"_s.arg(count - 1) : u"p0"_s;
            QCOMPARE(controller.noteWithId(id)->title, u"edited"_s);
        }
        if (busy) {
            // Shows that the write was still queued when the last page was read, which is the
            // situation this case is about.
            QVERIFY(controller.pendingWrites() > 0);
            other.release();
        }

        // What is stored reads back the same.
        waitStored();
        // Compares the rows themselves, since the first controller may be right in memory while
        // the table is not.
        NoteController restarted;
        restarted.setPageSizes(10, 20);
        QCoro::waitFor(restarted.loadUserIdAndNotes());
        QCOMPARE(idsOf(restarted.userNotes()), expected);
    }

    // The search asks the database and so can return a note the load has not reached. That note
    // then enters the working copy early and must not be added again when its page arrives.
    void searchFindsANoteOfAPageNotReadYet()
    {
        // With 10 notes a page, p0 is on the last of 400 pages, far behind the one shown when the
        // search starts.
        const int count = 4000;
        QVERIFY(storePagedNotes(u"user-a"_s, count, {{0, u"needle in the oldest"_s}}));
        NoteController controller;
        controller.setPageSizes(10, 10);
        QSignalSpy shown(controller.noteList(), &NoteListModel::countChanged);
        auto loading = controller.loadUserIdAndNotes();
        QVERIFY(!shown.isEmpty() || shown.wait());
        QVERIFY(controller.loading());

        const auto found = QCoro::waitFor(controller.searchNotes(u"needle"_s, 50));
        QVERIFY(found);
        QCOMPARE(found->notes.size(), std::size_t(1));
        QCOMPARE(found->notes.front()->id(), u"p0"_s);
        QCOMPARE(found->notes.front()->note().title, u"needle in the oldest"_s);
        // The note the search showed is the working copy's: it can be changed before the load
        // reaches its page, and the load keeps that change.
        QVERIFY(controller.loading());
        QVERIFY(controller.noteWithId(u"p0"_s));
        // Edited before its page is read, so the load meets an older text for a note it already
        // has.
        QCoro::waitFor(controller.updateNote(makeNote(u"p0"_s, u"needle, edited"_s)));
        QCoro::waitFor(std::move(loading));

        QStringList expected;
        for (int i = 0; i < count; ++i)
            expected << u"p%1"_s.arg(i);
        // The complete list in order: p0 occurs once and in the oldest place, although it was the
        // first of the older notes to arrive.
        QCOMPARE(idsOf(controller.userNotes()), expected);
        QCOMPARE(controller.userNotes().front()->title, u"needle, edited"_s);
        QStringList shownOldestFirst = shownIds(controller);
        std::reverse(shownOldestFirst.begin(), shownOldestFirst.end());
        QCOMPARE(shownOldestFirst, expected);
    }

    void aLoadTakenOverMidPagesLeavesOnlyTheNewOne_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("another user signs in") << u"user-b"_s;
        QTest::newRow("the same user reloads") << u"user-a"_s;
    }

    // A second load starts while the first is between pages. Pages of the first must not end up in
    // the result, whether the second is for another user or for the same one.
    void aLoadTakenOverMidPagesLeavesOnlyTheNewOne()
    {
        QFETCH(QString, next);
        QVERIFY(storePagedNotes(u"user-a"_s, 3000));
        // The prefix differs from the first user's, so a note from the wrong load can be told by
        // its id.
        QVERIFY(storePagedNotes(u"user-b"_s, 30, {}, u"b"_s));
        NoteController controller;
        controller.setPageSizes(10, 20);
        QSignalSpy shown(controller.noteList(), &NoteListModel::countChanged);
        auto first = controller.loadUserIdAndNotes();
        QVERIFY(!shown.isEmpty() || shown.wait());
        QVERIFY(controller.loading());

        if (next != u"user-a"_s)
            setStoredUserId(next);
        auto second = controller.loadUserIdAndNotes();
        // The load that was taken over must still come to an end; otherwise this wait would not
        // return.
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        // Saving another id also makes the controller load by itself, so a load may still be
        // running after the two awaited here.
        QTRY_VERIFY(!controller.loading());

        QStringList expected;
        const int count = next == u"user-a"_s ? 3000 : 30;
        const QString prefix = next == u"user-a"_s ? u"p"_s : u"b"_s;
        for (int i = 0; i < count; ++i)
            expected << prefix + QString::number(i);
        QCOMPARE(controller.userId(), std::optional(next));
        QCOMPARE(idsOf(controller.userNotes()), expected);
        QStringList shownOldestFirst = shownIds(controller);
        std::reverse(shownOldestFirst.begin(), shownOldestFirst.end());
        QCOMPARE(shownOldestFirst, expected);
    }

    void rowsReadLikeTheWholeList_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("page");
        for (const quint32 seed : {1u, 7u, 42u, 2024u, 31337u, 90210u})
            QTest::newRow(qPrintable(u"seed %1"_s.arg(seed))) << seed << 0 << 0;
        // Loads of a few rows at a time: every reload crosses pages.
        for (const quint32 seed : {1u, 42u, 31337u})
            QTest::newRow(qPrintable(u"seed %1, pages of 2 then 3"_s.arg(seed))) << seed << 2 << 3;
        // More seeds for a longer search by hand: VOXALY_NOTE_SEEDS=FIRST:COUNT.
        const QStringList extra = qEnvironmentVariable("VOXALY_NOTE_SEEDS").split(u':');
        // Anything but two parts, an unset variable included, adds no rows. "100:20" adds the
        // seeds 100 to 119.
        if (extra.size() == 2) {
            for (quint32 seed = extra[0].toUInt(), end = seed + extra[1].toUInt(); seed < end; ++seed)
                QTest::newRow(qPrintable(u"seed %1"_s.arg(seed))) << seed << 0 << 0;
        }
    }

    // Runs 300 random steps through the store and the simple list side by side. Only when they
    // differ is the run shrunk, for up to a minute, so a passing seed costs a single run.
    void rowsReadLikeTheWholeList()
    {
        QFETCH(quint32, seed);
        QFETCH(int, firstPage);
        QFETCH(int, page);
        const Paging paging{firstPage, page};
        const std::vector<Step> steps = stepsFor(seed, 300);
        const auto divergence = divergenceOf(steps, paging);
        if (!divergence)
            return;
        const auto [shortest, last] = shrink(steps, *divergence, 60000, paging);
        QStringList lines;
        for (std::size_t i = 0; i < shortest.size(); ++i)
            lines << u"  %1. %2"_s.arg(i + 1).arg(shortest[i].toString());
        // Gives the original step as well as the shortened run, since the two may differ in what
        // they show. Indexes count from 0 and the report from 1, and an index past the last step
        // stands for the final reads.
        QFAIL(qPrintable(u"seed %1: rows and whole list first differ after step %2 (%3)\n"
                         "shortest diverging run found:\n%4\n  differs in %5"_s.arg(seed)
                             .arg(divergence->step + 1)
                             .arg(divergence->step < int(steps.size())
                                      ? steps[std::size_t(divergence->step)].toString()
                                      : u"final reads"_s)
                             .arg(lines.join(u'\n'), last.what)));
    }

private:
    // One folder for the whole run; resetDatabase() makes a subfolder in it for each fresh
    // database.
    QTemporaryDir m_home;
    // Created once the session bus is known to be there and shared by all tests, so a test that
    // counts calls clears them first.
    std::unique_ptr<RecordingNotificationServer> m_notifications;
};

QTEST_GUILESS_MAIN(NoteStoreTest)
#include "tst_note_store.moc"
