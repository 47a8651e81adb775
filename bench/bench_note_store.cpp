// Note store operations on rows against the floor they replace: the whole list of notes kept
// as one preference value, read and rewritten in full on every change. Both run in this
// process on the same SQLite database, at 1 000, 10 000 and 100 000 stored notes by default;
// other sizes come from the command line or VOXALY_BENCH_NOTES (e.g. 1000000). The floor is
// left out, and says so, for a list too long to be one SQLite value.

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "note_controller.h"
#include "note_store.h"
#include "preference_store.h"
#include "preferences_util.h"
#include "signal_wait.h"
#include "storage.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

// Times five operations (load, add, update, delete and lookup) twice over the same generated
// notes: through NoteController and NoteStore, and through WholeList, which keeps its data in one
// preference. For each size, run() points storage at a new temporary directory, seeds both sides
// and then measures the operations in a fixed order. The order matters, because each step works on
// what the earlier ones left behind: the loads fill the in-memory lists from which the later steps
// pick their notes. Medians go to standard output as "figure" lines.
const QString kUser = u"user-bench"_s;
const QString kOther = u"user-other"_s;
const QString kFloorKey = u"notes_whole_list"_s;

// The id is derived from the serial, so distinct serials give distinct notes: serial 5 becomes
// "1700000000005". Apart from id, owner, title and file name all notes are alike, which keeps the
// cost per note even.
TranscriptModel makeNote(int serial, const QString &owner)
{
    Json json = Json::object();
    json["_id"] = QString::number(1700000000000LL + serial).toStdString();
    json["userId"] = owner.toStdString();
    json["title"] = "Meeting notes " + std::to_string(serial);
    json["text"] = std::string(400, 'w') + " tomorrow";
    json["summary"] = "## Plan\n- [ ] call the team\n- [x] write the agenda\n" + std::string(300, 's');
    json["duration"] = 42.5;
    json["via"] = "desktop";
    json["file"] = "record_" + std::to_string(serial) + ".m4a";
    json["createdAt"] = "2024-05-01T10:00:00.000Z";
    json["updatedAt"] = "2024-05-01T10:00:00.000Z";
    json["format"] = Json{{"_id", "f1"}, {"title", "Meeting"}, {"emoji", "📝"}, {"catIdentifier", "work"}};
    json["__v"] = 0;
    return TranscriptModel::fromJson(json);
}

/// The floor: one preference value holding every user's notes, rewritten on every change.
struct WholeList
{
    std::optional<QString> userId;
    // Holds the notes of userId alone; other owners' notes stay in the stored value and are read
    // back by save().
    std::vector<TranscriptModel> userNotes;

    // Notes are encoded twice: the value is a JSON array of strings, and each string is itself the
    // JSON of one note. Reading therefore parses once for the array and once more per note. A
    // missing value gives an empty list.
    static std::vector<TranscriptModel> readAll()
    {
        std::vector<TranscriptModel> all;
        const auto value = PreferenceStore::getString(kFloorKey);
        if (!value)
            return all;
        const Json list = Json::parse(value->toStdString());
        all.reserve(list.size());
        for (const auto &text : list)
            all.push_back(TranscriptModel::fromJson(Json::parse(text.get<std::string>())));
        return all;
    }
    static void writeAll(const std::vector<TranscriptModel> &notes)
    {
        Json list = Json::array();
        for (const auto &note : notes)
            list.push_back(note.toJson().dump());
        PreferenceStore::setString(kFloorKey, QString::fromStdString(list.dump()));
    }
    // Goes to the stored value, not to userNotes. The outer array is always parsed whole, but
    // single notes are parsed one by one until the match, so the cost grows with the note's
    // position.
    std::optional<TranscriptModel> lookup(const QString &id) const
    {
        const auto value = PreferenceStore::getString(kFloorKey);
        if (!value)
            return std::nullopt;
        for (const auto &text : Json::parse(value->toStdString())) {
            TranscriptModel note = TranscriptModel::fromJson(Json::parse(text.get<std::string>()));
            if (note.id == id && note.userId == userId)
                return note;
        }
        return std::nullopt;
    }
    void load()
    {
        userNotes.clear();
        for (auto &note : readAll()) {
            if (note.userId == userId)
                userNotes.push_back(std::move(note));
        }
    }
    // Replaces the user's stored notes with userNotes and keeps those of other owners, which move
    // to the front. load() has to come first: saving with an empty userNotes would drop all of
    // this user's notes from the value.
    void save()
    {
        std::vector<TranscriptModel> next;
        for (auto &note : readAll()) {
            if (note.userId != userId)
                next.push_back(std::move(note));
        }
        next.insert(next.end(), userNotes.begin(), userNotes.end());
        writeAll(next);
    }
    void add(TranscriptModel note)
    {
        note.userId = userId;
        userNotes.push_back(std::move(note));
        save();
    }
    // An id that is not in userNotes changes nothing and writes nothing.
    void update(TranscriptModel note)
    {
        for (auto &held : userNotes) {
            if (held.id == note.id) {
                note.userId = userId;
                held = std::move(note);
                save();
                return;
            }
        }
    }
    void remove(const QString &id)
    {
        std::erase_if(userNotes, [&id](const TranscriptModel &note) { return note.id == id; });
        save();
    }
};

/// Median time of @p runs calls in milliseconds.
double medianMs(int runs, const std::function<void(int)> &call)
{
    // The caller must ask for at least one run, since the middle element is read without a check.
    // With 21 runs that is index 10 of the sorted times; with one run it is that run itself.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        call(i);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void figure(const QString &name, double value, const char *unit)
{
    std::printf("figure %s %.3f %s\n", qPrintable(name), value, unit);
    // Flushed at once, so that finished figures are visible while the larger sizes are still
    // running.
    std::fflush(stdout);
}

void compare(const QString &operation, int size, double rows, double floor)
{
    const QString suffix = u"_"_s + QString::number(size);
    figure(u"note_store_"_s + operation + u"_rows"_s + suffix, rows, "ms");
    figure(u"note_store_"_s + operation + u"_whole_list"_s + suffix, floor, "ms");
    // Above 1 the rows are faster: 2 ms against a floor of 50 ms prints 25. The lower bound on the
    // divisor avoids dividing by zero.
    figure(u"note_store_"_s + operation + u"_ratio"_s + suffix, floor / std::max(rows, 1e-6), "x");
}

/// SQLite's largest value (SQLITE_MAX_LENGTH as Debian builds it).
constexpr double kLargestValue = 1e9;

/// The rows of @p size notes, one in ten another user's, stored in one transaction. The texts
/// are recordOf's of makeNote, put together from its fixed parts rather than made anew.
bool storeRows(int size)
{
    constexpr int kMark = 987654321;
    const QByteArray sample = NoteController::recordOf(makeNote(kMark, kUser)).json.toUtf8();
    const QByteArray id = QByteArray::number(1700000000000LL + kMark);
    const QByteArray serial = QByteArray::number(kMark);
    // The parts between the id and the serial numbers, and where each goes.
    std::vector<QByteArray> parts;
    std::vector<bool> isId;
    for (qsizetype at = 0;;) {
        const qsizetype nextId = sample.indexOf(id, at);
        const qsizetype nextSerial = sample.indexOf(serial, at);
        qsizetype next = nextSerial;
        bool idNext = false;
        if (nextId >= 0 && (nextSerial < 0 || nextId <= nextSerial)) {
            next = nextId;
            idNext = true;
        }
        if (next < 0) {
            parts.push_back(sample.mid(at));
            break;
        }
        parts.push_back(sample.mid(at, next - at));
        isId.push_back(idNext);
        at = next + (idNext ? id.size() : serial.size());
    }
    const QByteArray mine = "\"userId\":\"" + kUser.toUtf8() + '"';
    const QByteArray theirs = "\"userId\":\"" + kOther.toUtf8() + '"';
    QSqlDatabase db = Storage::database();
    if (!NoteStore::ensureTable(db) || !db.transaction())
        return false;
    QSqlQuery insert(db);
    insert.prepare(u"INSERT INTO notes(owner, note_id, json, readable, digest) VALUES(?, ?, ?, 1, ?)"_s);
    QByteArray text;
    for (int i = 0; i < size; ++i) {
        const bool other = i % 10 == 9;
        const QByteArray noteId = QByteArray::number(1700000000000LL + i);
        const QByteArray number = QByteArray::number(i);
        text.clear();
        for (std::size_t p = 0; p < parts.size(); ++p) {
            text += parts[p];
            if (p < isId.size())
                text += isId[p] ? noteId : number;
        }
        if (other)
            text.replace(mine, theirs);
        insert.bindValue(0, other ? kOther : kUser);
        insert.bindValue(1, QString::fromLatin1(noteId));
        insert.bindValue(2, QString::fromUtf8(text));
        insert.bindValue(3, NoteStore::digestOf(text));
        if (!insert.exec()) {
            std::fprintf(stderr, "cannot store the rows: %s\n", qPrintable(insert.lastError().text()));
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

void run(int size)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    Storage::close();
    QCoro::waitFor(PreferencesUtil::saveUserId(kUser));

    QElapsedTimer made;
    made.start();
    if (!storeRows(size))
        return;
    figure(u"note_store_generate_rows_"_s + QString::number(size), double(made.elapsed()), "ms");
    // The floor keeps every note in one value; SQLite takes none over its largest length.
    const double listBytes =
        double(size) *
        double(Json(NoteController::recordOf(makeNote(size, kUser)).json.toStdString()).dump().size() + 1);
    const bool floorFits = listBytes < kLargestValue;
    if (floorFits) {
        std::vector<TranscriptModel> all;
        all.reserve(std::size_t(size));
        for (int i = 0; i < size; ++i)
            all.push_back(makeNote(i, i % 10 == 9 ? kOther : kUser));
        WholeList::writeAll(all);
    } else {
        std::printf(
            "skipped note_store_*_whole_list_%d: the whole list would be %.2f GB in one SQLite value, "
            "over SQLite's limit of %.0f GB\n",
            size, listBytes / 1e9, kLargestValue / 1e9);
        std::fflush(stdout);
    }

    const int rowRuns = 21;
    const int floorRuns = size >= 100000 ? 1 : size >= 10000 ? 3 : 11;
    const auto compareOrSkip = [&](const QString &operation, double rows, double floor) {
        if (floorFits)
            compare(operation, size, rows, floor);
        else
            figure(u"note_store_"_s + operation + u"_rows_"_s + QString::number(size), rows, "ms");
    };

    NoteController controller;
    WholeList floor;
    floor.userId = kUser;
    const double loadRows = medianMs(5, [&](int) { QCoro::waitFor(controller.loadUserIdAndNotes()); });
    // A reload that finds every row unchanged keeps the records it holds. The first load is
    // timed up to the roles of the first screenful of rows being read, as a list view reads
    // them for its first frame; the older pages follow, and the load is over once they are in.
    NoteController fresh;
    double allRows = 0;
    double firstLoadRows = 0;
    double longestStep = 0;
    medianMs(1, [&](int) {
        // The longest stretch the event loop spends in one go while the pages come: how long
        // the interface could go without a frame.
        QTimer ticks;
        QElapsedTimer sinceTick;
        ticks.setInterval(0);
        QObject::connect(&ticks, &QTimer::timeout, &ticks, [&] {
            longestStep = std::max(longestStep, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        QElapsedTimer whole;
        whole.start();
        NoteListModel *list = fresh.noteList();
        auto loading = fresh.loadUserIdAndNotes();
        const int screenful = std::min(20, size - size / 10);
        QCoro::waitFor([](NoteListModel *list, int screenful) -> QCoro::Task<> {
            while (list->count() < screenful) {
                auto grown = nextSignal(list, &NoteListModel::countChanged);
                co_await grown;
            }
        }(list, screenful));
        for (int row = 0; row < std::min(20, list->count()); ++row) {
            const QModelIndex index = list->index(row);
            for (const int role : {int(NoteListModel::TitleRole), int(NoteListModel::DateTextRole),
                                   int(NoteListModel::FormatIconRole), int(NoteListModel::NoteIdRole)})
                index.data(role);
        }
        firstLoadRows = double(whole.nsecsElapsed()) / 1e6;
        sinceTick.start();
        ticks.start();
        QCoro::waitFor(std::move(loading));
        ticks.stop();
        allRows = double(whole.nsecsElapsed()) / 1e6;
    });
    const double loadFloor = floorFits ? medianMs(floorRuns, [&](int) { floor.load(); }) : 0;
    compareOrSkip(u"load"_s, firstLoadRows, loadFloor);
    figure(u"note_store_load_all_rows_"_s + QString::number(size), allRows, "ms");
    figure(u"note_store_load_longest_step_"_s + QString::number(size), longestStep, "ms");
    figure(u"note_store_reload_rows_"_s + QString::number(size), loadRows, "ms");
    if (!floorFits)
        floor.userNotes.clear();

    int serial = size;
    // Each change is timed until it is stored, not only until the call returns (which is when
    // an added note is safe in the pending-notes file).
    NoteStore &store = NoteStore::instance();
    // The first write of a run also checks the search index against the notes once.
    const double firstWrite = medianMs(1, [&](int) {
        QCoro::waitFor(controller.addNote(makeNote(serial++, kUser)));
        QCoro::waitFor(store.idle());
    });
    figure(u"note_store_first_write_rows_"_s + QString::number(size), firstWrite, "ms");
    const double addRows = medianMs(rowRuns, [&](int) {
        QCoro::waitFor(controller.addNote(makeNote(serial++, kUser)));
        QCoro::waitFor(store.idle());
    });
    const double addFloor =
        floorFits ? medianMs(floorRuns, [&](int) { floor.add(makeNote(serial++, kUser)); }) : 0;
    compareOrSkip(u"add"_s, addRows, addFloor);

    const double updateRows = medianMs(rowRuns, [&](int i) {
        TranscriptModel note =
            controller.userNoteAt(std::size_t(i * 97) % controller.userNoteCount())->note();
        note.title = u"Edited "_s + QString::number(i);
        QCoro::waitFor(controller.updateNote(note));
        QCoro::waitFor(store.idle());
    });
    const double updateFloor =
        floorFits ? medianMs(floorRuns,
                             [&](int i) {
                                 TranscriptModel note =
                                     floor.userNotes[std::size_t(i * 97) % floor.userNotes.size()];
                                 note.title = u"Edited "_s + QString::number(i);
                                 floor.update(note);
                             })
                  : 0;
    compareOrSkip(u"update"_s, updateRows, updateFloor);

    const double deleteRows = medianMs(rowRuns, [&](int i) {
        QCoro::waitFor(controller.deleteNote(
            controller.userNoteAt(std::size_t(i * 89) % controller.userNoteCount())->id()));
        QCoro::waitFor(store.idle());
    });
    const double deleteFloor =
        floorFits
            ? medianMs(floorRuns,
                       [&](int i) {
                           floor.remove(floor.userNotes[std::size_t(i * 89) % floor.userNotes.size()].id);
                       })
            : 0;
    compareOrSkip(u"delete"_s, deleteRows, deleteFloor);

    const double lookupRows = medianMs(rowRuns, [&](int i) {
        const QString id = controller.userNoteAt(std::size_t(i * 83) % controller.userNoteCount())->id();
        QCoro::waitFor(controller.getTranscriptByIdFromStorage(id));
    });
    const double lookupFloor =
        floorFits ? medianMs(floorRuns,
                             [&](int i) {
                                 const QString id =
                                     floor.userNotes[std::size_t(i * 83) % floor.userNotes.size()].id;
                                 floor.lookup(id);
                             })
                  : 0;
    compareOrSkip(u"lookup"_s, lookupRows, lookupFloor);
    QCoro::waitFor(store.idle());
    Storage::close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"bench_note_store"_s);
    // Updates post a notification; without a notification server each one fails, and says so.
    QLoggingCategory::setFilterRules(u"app.core.warning=false"_s);
    // Sizes may be given on the command line (for profiling one of them) or in
    // VOXALY_BENCH_NOTES (commas or spaces between them); by default all three.
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) {
        const QString listed = qEnvironmentVariable("VOXALY_BENCH_NOTES");
        for (const QString &size : listed.split(QRegularExpression(u"[,\\s]+"_s), Qt::SkipEmptyParts))
            sizes.push_back(size.toInt());
    }
    std::erase_if(sizes, [](int size) { return size <= 0; });
    if (sizes.empty())
        sizes = {1000, 10000, 100000};
    for (const int size : sizes)
        run(size);
    return 0;
}
