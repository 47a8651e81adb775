/*
 * Checks that notes survive a process killed at random moments. runCrashTorture() starts the given
 * program again and again on one folder; crashWorkerMain() recognises such a start and runs a
 * Worker. Each worker first replays steps.log, compares both users' lists with it and reports that
 * it has checked, then takes random steps until the parent kills it. Steps that change what the
 * check expects are logged as begun and, once they returned, as acknowledged, which separates what
 * must be there from what may be. The last run only checks, and the parent then adds up
 * results.log.
 */
#include "crash_torture.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <set>

#include "controller/note_controller.h"
#include "controller/pending_recording_controller.h"
#include "controller/recorder_controller.h"
#include "core/app_settings.h"
#include "core/controller_registry.h"
#include "core/storage.h"
#include "model/login_user_model.h"
#include "service/auth_service.h"
#include "service/network_http.h"
#include "service/network_repository.h"
#include "service/note_store.h"
#include "service/preferences_util.h"
#include "service/recording_ledger.h"
#include "test_devserver.h"

using namespace Qt::StringLiterals;

namespace voxaly::test {

namespace {

const char *const kWorkerFlag = "--crash-worker";
const char *const kCheckFlag = "--crash-check";

/// A child of the worker that must not outlive it: the kill takes it along.
void dieWithParent(QProcess &process)
{
    // Runs in the child before the program is executed, so it has to be set before start(). A
    // worker ended by SIGKILL gets no chance to stop its children itself.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

/// What the runs before were told, one line per step: `begin`/`ack`/`fail`, the step, the user
/// and its subject. Written unbuffered: a killed process loses nothing it wrote.
class StepLog
{
public:
    explicit StepLog(const QString &path) : m_file(path)
    {
        m_file.open(QIODevice::Append | QIODevice::Unbuffered | QIODevice::Text);
    }
    // Each line is one write. Fields are parted by single spaces and replay() splits on them, so
    // no field may contain a space; titles like t7 and texts like request8-123 keep to this.
    void write(const QStringList &fields) { m_file.write((fields.join(u' ') + u'\n').toUtf8()); }

private:
    QFile m_file;
};

/// What must, may or must not be in one user's list, replayed from the step log.
struct Expected
{
    struct Note
    {
        enum Presence { Must, May, MustNot } presence = May;
        QSet<QString> titles; ///< the titles it may have; empty: any
    };
    std::map<QString, Note> notes;        ///< by id
    QSet<QString> formatTexts;            ///< texts sent through a format
    std::map<QString, QString> ownerOfId; ///< every id any user was given
};

// Later lines refine earlier ones. A begun add of note X with title t1 makes X May with {t1}, and
// its ack makes it Must. A begun rename to t2 widens the titles to {t1, t2}, so a kill at that
// point allows either; the ack narrows them to {t2}.
std::map<QString, Expected> replay(const QString &path)
{
    std::map<QString, Expected> users;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return users;
    std::map<QString, QString> ownerOfId;
    while (!file.atEnd()) {
        const QStringList f = QString::fromUtf8(file.readLine()).trimmed().split(u' ');
        if (f.size() < 4)
            continue; // the line being written at the kill
        const QString &phase = f[0];
        const QString &step = f[1];
        Expected &user = users[f[2]];
        const QString &subject = f[3];
        // A recording's note id is known only at the ack, as the fifth field. A "-" there says
        // that record() saw no new note, so no note is expected from that line.
        if (step == u"add"_s || (step == u"record"_s && phase == u"ack"_s && f.value(4, u"-"_s) != u"-"_s)) {
            const QString id = step == u"add"_s ? subject : f[4];
            ownerOfId[id] = f[2];
            Expected::Note &note = user.notes[id];
            if (phase == u"begin"_s) {
                note.presence = Expected::Note::May;
                note.titles = {f.value(4)};
            } else if (phase == u"ack"_s) {
                note.presence = Expected::Note::Must;
                // The log does not hold the title of a recorded note, so the set is emptied and
                // any title passes.
                if (step == u"record"_s)
                    note.titles.clear();
            }
        } else if (step == u"format"_s) {
            // A run killed before the ack leaves no note id, so the text is the only thing by
            // which check() can recognise the note.
            if (phase == u"begin"_s)
                user.formatTexts.insert(subject);
            else if (phase == u"ack"_s && f.size() > 4) {
                ownerOfId[f[4]] = f[2];
                user.notes[f[4]] = {Expected::Note::Must, {}};
            }
        } else if (step == u"title"_s) {
            // An empty set means any title. Inserting the new title into it at begin would narrow
            // it to that one and condemn the old title, which may rightly still stand.
            Expected::Note &note = user.notes[subject];
            if (phase == u"ack"_s)
                note.titles = {f.value(4)};
            else if (!note.titles.isEmpty())
                note.titles.insert(f.value(4));
        } else if (step == u"delete"_s) {
            // A deletion that was only begun may or may not have happened, so Must drops to May.
            // Only the ack turns the note's presence into a fault.
            Expected::Note &note = user.notes[subject];
            if (phase == u"ack"_s)
                note.presence = Expected::Note::MustNot;
            else if (note.presence == Expected::Note::Must)
                note.presence = Expected::Note::May;
        }
    }
    // Copied once all lines are read, so that each user's expectations also know the ids given to
    // the other one.
    for (auto &[name, user] : users)
        user.ownerOfId = ownerOfId;
    return users;
}

/// The worker: checks what earlier runs left, then takes random steps until it is killed.
class Worker
{
public:
    Worker(QString folder, quint32 seed)
        : m_folder(std::move(folder)), m_random(seed), m_log(path(u"steps.log"_s))
    {
    }

    QCoro::Task<int> run(bool checkOnly);

private:
    QString path(const QString &name) const { return m_folder + u'/' + name; }
    QCoro::Task<bool> signInAs(QString name);
    QCoro::Task<> check();
    QCoro::Task<> step();
    QCoro::Task<> addNote();
    QCoro::Task<> rename();
    QCoro::Task<> tick();
    QCoro::Task<> remove();
    QCoro::Task<> runFormat();
    QCoro::Task<> record();
    void lockDatabase();
    /// A note of the signed-in user, at random; empty when there is none.
    QString someNote();
    void fault(const QString &kind, const QString &what);

    // Must stay declared before m_log: members are initialised in declaration order, and the log's
    // path is built from the folder.
    QString m_folder;
    QRandomGenerator m_random;
    StepLog m_log;
    std::map<QString, QString> m_tokens; ///< user name → session token
    QString m_user;                      ///< the signed-in user's name
    int m_lost = 0;
    int m_duplicates = 0;
    int m_misfiled = 0;
    QStringList m_faults;
    // Starts at zero in each process, so titles repeat from run to run; notes are told apart by
    // id.
    int m_serial = 0;
    /// Whether every user's list could be looked at.
    bool m_checked = true;
    // A member, because destroying a QProcess kills its process: a local one would end the lock as
    // soon as lockDatabase() returned.
    std::unique_ptr<QProcess> m_lock;
};

// The name is taken by value so that the coroutine owns it while suspended. The token is stored
// before the details are requested, and the user id before the notes are loaded, since neither
// call is given them as an argument.
QCoro::Task<bool> Worker::signInAs(QString name)
{
    // Signed out first, as the settings screen does, then in as the other user.
    auto out = AuthService::logOutUser();
    co_await out;
    LoginUserModel login;
    login.token = m_tokens[name];
    auto in = AuthService::saveUserToken(login);
    co_await in;
    auto profile = NetworkRepository::instance().getMyDetails();
    const ServiceResult<Json> details = co_await profile;
    if (!details || !details->contains("_id"))
        co_return false;
    auto saved = PreferencesUtil::saveUserId(QString::fromStdString(details->at("_id").get<std::string>()));
    co_await saved;
    auto loaded = NoteController::global()->loadUserIdAndNotes();
    co_await loaded;
    m_user = name;
    co_return true;
}

// Any kind other than lost and duplicate counts as misfiled, so a new kind needs a branch of its
// own.
void Worker::fault(const QString &kind, const QString &what)
{
    m_faults << kind + u": "_s + what;
    if (kind == u"lost"_s)
        ++m_lost;
    else if (kind == u"duplicate"_s)
        ++m_duplicates;
    else
        ++m_misfiled;
}

// Signs in as each user in turn and compares the list with the replayed log in both directions:
// first each listed note needs an explanation, then each expected note is looked up. Bob comes
// last, so after two good sign-ins the random steps start as bob.
QCoro::Task<> Worker::check()
{
    const std::map<QString, Expected> expected = replay(path(u"steps.log"_s));
    for (const QString &name : {u"ann"_s, u"bob"_s}) {
        auto signedIn = signInAs(name);
        NoteController *notes = NoteController::global();
        if (!co_await signedIn || !notes->userId()) {
            // Added directly rather than through fault(), so no figure rises. The cleared
            // m_checked makes run() print "not checked" instead.
            m_faults << u"could not sign in as "_s + name;
            m_checked = false;
            continue;
        }
        const Expected mine = expected.count(name) ? expected.at(name) : Expected();
        std::map<QString, int> seen;
        // Notes made from recordings may be missing from the step log if the kill came before the
        // ack; the ledger accounts for those.
        QSet<QString> ledgerNotes;
        for (const RecordingLedger::Entry &e : RecordingLedger::instance().entriesOf(*notes->userId())) {
            if (e.noteId)
                ledgerNotes.insert(*e.noteId);
        }
        std::map<QString, int> formatCopies;
        for (const auto &note : notes->userNotes()) {
            ++seen[note->id];
            if (note->userId != notes->userId())
                fault(u"misfiled"_s, note->id + u" carries another owner"_s);
            const auto owner = mine.ownerOfId.find(note->id);
            if (owner != mine.ownerOfId.end() && owner->second != name) {
                fault(u"misfiled"_s, note->id + u" of "_s + owner->second + u" listed for "_s + name);
                continue;
            }
            if (mine.notes.count(note->id))
                continue;
            // A format that was begun but not acknowledged may have left one note. The first note
            // of that text therefore passes, and a second one without a logged id counts as a
            // duplicate.
            if (note->text && mine.formatTexts.contains(*note->text)) {
                if (++formatCopies[*note->text] > 1)
                    fault(u"duplicate"_s, u"two notes of the text "_s + *note->text);
            } else if (!ledgerNotes.contains(note->id)) {
                fault(u"duplicate"_s, note->id + u" belongs to no step and no recording"_s);
            }
        }
        for (const auto &[id, count] : seen) {
            if (count > 1)
                fault(u"duplicate"_s, id + u" listed "_s + QString::number(count) + u" times"_s);
        }
        for (const auto &[id, want] : mine.notes) {
            const auto shown = seen.find(id);
            const bool present = shown != seen.end();
            if (want.presence == Expected::Note::Must && !present)
                fault(u"lost"_s, u"acknowledged note "_s + id + u" is missing"_s);
            // A deleted note that returns is counted as lost too: what was lost is the
            // acknowledged deletion.
            if (want.presence == Expected::Note::MustNot && present)
                fault(u"lost"_s, u"deleted note "_s + id + u" came back"_s);
            if (present && !want.titles.isEmpty()) {
                const std::optional<TranscriptModel> note = notes->noteWithId(id);
                if (note && !want.titles.contains(note->title))
                    fault(u"lost"_s, u"note "_s + id + u" reads "_s + note->title);
            }
        }
        // Every recording is a note or still pending.
        for (const RecordingLedger::Entry &e : RecordingLedger::instance().entriesOf(*notes->userId())) {
            if (!e.settled || !e.noteId || seen.count(*e.noteId))
                continue;
            const auto want = mine.notes.find(*e.noteId);
            if (want == mine.notes.end() || want->second.presence != Expected::Note::MustNot)
                fault(u"lost"_s, u"recording "_s + e.file + u" is settled without its note"_s);
        }
    }
    // Appends one line per check, such as "check 1 0 2" for one lost, no duplicate and two
    // misfiled, followed by the faults. A fault that persists is written again by each later
    // check.
    QFile results(path(u"results.log"_s));
    if (results.open(QIODevice::Append | QIODevice::Text)) {
        results.write(
            QStringLiteral("check %1 %2 %3\n").arg(m_lost).arg(m_duplicates).arg(m_misfiled).toUtf8());
        for (const QString &f : std::as_const(m_faults))
            results.write((u"fault "_s + f + u'\n').toUtf8());
    }
}

QString Worker::someNote()
{
    NoteController *notes = NoteController::global();
    // An empty list has no valid index, so callers get an empty id and skip their step. Otherwise
    // the index runs from 0 to count - 1.
    if (notes->userNoteCount() == 0)
        return {};
    return notes->userNoteAt(m_random.bounded(quint32(notes->userNoteCount())))->id();
}

QCoro::Task<> Worker::addNote()
{
    // The id is made here and logged before the call, so even a note whose adding was cut short is
    // known to the next check.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString title = u"t"_s + QString::number(++m_serial);
    Json json = Json::object();
    json["_id"] = id.toStdString();
    json["title"] = title.toStdString();
    json["text"] = "Words said for note " + std::to_string(m_serial);
    json["summary"] = "## Plan\n- [ ] call the team\n- [ ] book the room\n";
    m_log.write({u"begin"_s, u"add"_s, m_user, id, title});
    auto added = NoteController::global()->addNote(TranscriptModel::fromJson(json));
    co_await added;
    m_log.write({u"ack"_s, u"add"_s, m_user, id, title});
}

// If the update throws, the ack line is never reached and the log goes on allowing both the old
// and the new title.
QCoro::Task<> Worker::rename()
{
    const QString id = someNote();
    if (id.isEmpty())
        co_return;
    std::optional<TranscriptModel> note = NoteController::global()->noteWithId(id);
    const QString title = u"t"_s + QString::number(++m_serial);
    note->title = title;
    m_log.write({u"begin"_s, u"title"_s, m_user, id, title});
    auto updated = NoteController::global()->updateNote(std::move(*note));
    co_await updated;
    m_log.write({u"ack"_s, u"title"_s, m_user, id, title});
}

// Not logged, because check() does not compare summaries; it only adds another kind of write for
// the kill to interrupt.
QCoro::Task<> Worker::tick()
{
    const QString id = someNote();
    if (id.isEmpty())
        co_return;
    std::function<void(TranscriptModel &)> edit = [](TranscriptModel &note) {
        QString summary = note.summary.value_or(QString());
        // Ticks the first open box, or reopens them all when none is open. With the two boxes from
        // addNote(), the first two ticks close one each and the third clears both.
        const qsizetype box = summary.indexOf(u"- [ ]"_s);
        if (box >= 0)
            summary.replace(box, 5, u"- [x]"_s);
        else
            summary.replace(u"- [x]"_s, u"- [ ]"_s);
        note.summary = summary;
    };
    auto ticked = NoteController::global()->updateStoredNote(id, std::move(edit));
    co_await ticked;
}

QCoro::Task<> Worker::remove()
{
    const QString id = someNote();
    if (id.isEmpty())
        co_return;
    m_log.write({u"begin"_s, u"delete"_s, m_user, id});
    auto deleted = NoteController::global()->deleteNote(id);
    co_await deleted;
    m_log.write({u"ack"_s, u"delete"_s, m_user, id});
}

QCoro::Task<> Worker::runFormat()
{
    NoteController *notes = NoteController::global();
    // The serial restarts with each process, so the random number keeps texts from different runs
    // apart; check() counts copies by text.
    const QString text =
        u"request"_s + QString::number(++m_serial) + u"-"_s + QString::number(m_random.generate());
    QSet<QString> before;
    for (std::size_t i = 0; i < notes->userNoteCount(); ++i)
        before.insert(notes->userNoteAt(i)->id());
    m_log.write({u"begin"_s, u"format"_s, m_user, text});
    RecorderController recorder;
    auto sent = recorder.transcriptExtensionFormat(text);
    co_await sent;
    for (std::size_t i = 0; i < notes->userNoteCount(); ++i) {
        const auto &note = notes->userNoteAt(i);
        // The new note is recognised by an id that was not there before and by its text. If none
        // is found, no ack is written and the text stays merely begun.
        if (!before.contains(note->id()) && note->note().text == text)
            m_log.write({u"ack"_s, u"format"_s, m_user, text, note->id()});
    }
}

QCoro::Task<> Worker::record()
{
    NoteController *notes = NoteController::global();
    auto *recorder = ControllerRegistry::instance().ensure<RecorderController>(true);
    QSet<QString> before;
    for (std::size_t i = 0; i < notes->userNoteCount(); ++i)
        before.insert(notes->userNoteAt(i)->id());
    auto started = recorder->startRecording();
    co_await started;
    // Nothing has been logged yet, so a recording that did not start leaves no expectation behind.
    if (!recorder->isRecording())
        co_return;
    const QString file = QFileInfo(recorder->recordingPath()).fileName();
    m_log.write({u"begin"_s, u"record"_s, m_user, file});
    QProcess speaker;
    dieWithParent(speaker);
    speaker.start(u"paplay"_s, {path(u"speech.wav"_s)});
    // Awaiting a timer instead of sleeping keeps the event loop, and with it the recording, going
    // for these 2.5 seconds.
    QTimer spoken;
    spoken.setSingleShot(true);
    spoken.start(std::chrono::milliseconds(2500));
    co_await spoken;
    auto stopped = recorder->stopRecording();
    co_await stopped;
    speaker.waitForFinished(5000);
    // Stays "-" when stopping brought no new note, which replay() reads as nothing to expect.
    QString id = u"-"_s;
    for (std::size_t i = 0; i < notes->userNoteCount(); ++i) {
        if (!before.contains(notes->userNoteAt(i)->id()))
            id = notes->userNoteAt(i)->id();
    }
    m_log.write({u"ack"_s, u"record"_s, m_user, file, id});
}

void Worker::lockDatabase()
{
    // One lock at a time: a new one is started only when the last holder has finished.
    if (m_lock && m_lock->state() != QProcess::NotRunning)
        return;
    m_lock = std::make_unique<QProcess>();
    dieWithParent(*m_lock);
    // Between 300 and 1799 ms. The shell wants seconds, so 750 becomes "sleep 0.75", run while the
    // exclusive transaction is open. Nothing waits for it here, so the next steps run into the
    // lock.
    const int ms = 300 + int(m_random.bounded(1500));
    // Holds the write lock, then lets go by itself.
    m_lock->start(
        u"sh"_s,
        {u"-c"_s, u"printf 'BEGIN EXCLUSIVE;\\nSELECT 1;\\n.shell sleep %1\\nCOMMIT;\\n' | sqlite3 '%2'"_s
                      .arg(double(ms) / 1000.0)
                      .arg(Storage::databasePath())});
}

QCoro::Task<> Worker::step()
{
    // The bounds are cumulative: 30 in 100 add, 18 rename, 10 each tick, remove and format, 4
    // record, 6 switch user and 12 lock. A roll of 50 is past 48 and below 58, so it ticks.
    const quint32 roll = m_random.bounded(100u);
    try {
        if (roll < 30) {
            auto s = addNote();
            co_await s;
        } else if (roll < 48) {
            auto s = rename();
            co_await s;
        } else if (roll < 58) {
            auto s = tick();
            co_await s;
        } else if (roll < 68) {
            auto s = remove();
            co_await s;
        } else if (roll < 78) {
            auto s = runFormat();
            co_await s;
        } else if (roll < 82) {
            auto s = record();
            co_await s;
        } else if (roll < 88) {
            const QString other = m_user == u"ann"_s ? u"bob"_s : u"ann"_s;
            auto s = signInAs(other);
            co_await s;
        } else {
            lockDatabase();
        }
    } catch (const std::exception &e) {
        // Not acknowledged: the step may or may not have been kept.
        std::fprintf(stderr, "step failed: %s\n", e.what());
    }
}

QCoro::Task<int> Worker::run(bool checkOnly)
{
    QFile tokens(path(u"tokens"_s));
    if (!tokens.open(QIODevice::ReadOnly | QIODevice::Text))
        co_return 2;
    while (!tokens.atEnd()) {
        const QStringList f = QString::fromUtf8(tokens.readLine()).trimmed().split(u' ');
        if (f.size() == 2)
            m_tokens[f[0]] = f[1];
    }
    // The service addresses come from the environment set by runCrashTorture() and must be loaded
    // before check() signs in.
    AppSettings::instance().load({qEnvironmentVariable("VOXALY_API_BASE_URL"),
                                  qEnvironmentVariable("VOXALY_WEB_APP_URL"),
                                  qEnvironmentVariable("VOXALY_WEBSITE_URL")});
    PendingRecordingController::global();
    auto checked = check();
    co_await checked;
    // The parent waits for this line before it starts the countdown to the kill. Output to a pipe
    // is buffered, so without the flush it would not arrive in time.
    std::printf(m_checked ? "checked\n" : "not checked\n");
    std::fflush(stdout);
    if (checkOnly)
        co_return 0;
    // Has no exit of its own: this worker ends when the parent kills it.
    for (;;) {
        auto next = step();
        co_await next;
    }
}

} // namespace

std::optional<int> crashWorkerMain(int argc, char **argv)
{
    // The expected arguments are the flag, the folder and the seed. For any other start nullopt
    // tells the caller to carry on as usual.
    if (argc < 4 || (qstrcmp(argv[1], kWorkerFlag) != 0 && qstrcmp(argv[1], kCheckFlag) != 0))
        return std::nullopt;
    const bool checkOnly = qstrcmp(argv[1], kCheckFlag) == 0;
    QGuiApplication app(argc, argv);
    Worker worker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toUInt());
    // Runs the event loop until the coroutine returns, which happens only for a check or when the
    // tokens cannot be read.
    return QCoro::waitFor(worker.run(checkOnly));
}

CrashFigures runCrashTorture(const QString &program, TestDevserver &server, int kills, quint32 seed,
                             const QString &folder)
{
    CrashFigures figures;
    QDir().mkpath(folder);
    {
        // The enclosing block closes the file, and so flushes it, before the first worker reads
        // it.
        QFile tokens(folder + u"/tokens"_s);
        tokens.open(QIODevice::WriteOnly | QIODevice::Text);
        tokens.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        tokens.write((u"ann "_s + server.signIn(u"Ann Crash"_s, u"ann@example.test"_s) + u"\n"_s).toUtf8());
        tokens.write((u"bob "_s + server.signIn(u"Bob Crash"_s, u"bob@example.test"_s) + u"\n"_s).toUtf8());
    }
    QProcess::execute(u"espeak-ng"_s, {u"-v"_s, u"en-us"_s, u"-s"_s, u"130"_s, u"-w"_s,
                                       folder + u"/speech.wav"_s, u"Buy milk and bread on Friday"_s});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Data and settings live in the folder, so each worker finds what the killed one left and the
    // tester's own files stay untouched.
    env.insert(u"XDG_DATA_HOME"_s, folder + u"/data"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, folder + u"/config"_s);
    env.insert(u"VOXALY_API_BASE_URL"_s, server.apiBaseUrl());
    env.insert(u"VOXALY_WEB_APP_URL"_s, server.webAppUrl());
    env.insert(u"VOXALY_WEBSITE_URL"_s, server.websiteUrl());
    // Supplies both the workers' seeds and the delays before the kills, so one seed repeats the
    // same choices, though not the exact moment of each kill.
    QRandomGenerator random(seed);
    const auto runOnce = [&](bool checkOnly, quint32 runSeed) {
        QProcess worker;
        worker.setProcessEnvironment(env);
        // What the worker logs (mostly changes refused while the database is locked) is kept
        // beside the session, not in the report.
        worker.setStandardErrorFile(folder + u"/worker.log"_s, QIODevice::Append);
        worker.start(program, {QString::fromLatin1(checkOnly ? kCheckFlag : kWorkerFlag), folder,
                               QString::number(runSeed)});
        QElapsedTimer waited;
        waited.start();
        QByteArray said;
        // Also matches "not checked\n", which ends the wait just as well; the test after the loop
        // tells the two apart. A worker that exits early or takes 120 seconds ends it too.
        while (!said.contains("checked\n") && worker.state() != QProcess::NotRunning &&
               waited.elapsed() < 120000) {
            worker.waitForReadyRead(1000);
            said += worker.readAllStandardOutput();
        }
        if (!said.contains("checked\n") || said.contains("not checked"))
            figures.faults << u"a worker did not check: "_s + QString::fromUtf8(said.right(200));
        else
            ++figures.checks;
        if (checkOnly) {
            worker.waitForFinished(30000);
            return;
        }
        // Killed somewhere in its steps, as a crash or a power cut would.
        QTest::qWait(int(random.bounded(50u, 2500u)));
        worker.kill();
        // Waits for the process to be gone so that the next worker does not share the folder with
        // it.
        worker.waitForFinished(10000);
        ++figures.kills;
    };
    for (int i = 0; i < kills; ++i)
        runOnce(false, random.generate());
    // Looks at what the last kill left. With 5 kills, a run in which each worker could check gives
    // 6 checks.
    runOnce(true, random.generate());
    QFile results(folder + u"/results.log"_s);
    if (results.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!results.atEnd()) {
            const QString line = QString::fromUtf8(results.readLine()).trimmed();
            const QStringList f = line.split(u' ');
            // The figures are sums over all checks: one note missing in three checks in a row adds
            // 3 to lost.
            if (f.value(0) == u"check"_s && f.size() == 4) {
                figures.lost += f[1].toInt();
                figures.duplicates += f[2].toInt();
                figures.misfiled += f[3].toInt();
            } else if (f.value(0) == u"fault"_s) {
                // Skips the six characters of "fault " and keeps the message.
                figures.faults << line.mid(6);
            }
        }
    }
    return figures;
}

} // namespace voxaly::test
