// Note store operations on rows against the floor they replace: the whole list of notes kept
// as one preference value, read and rewritten in full on every change. Both run in this
// process on the same SQLite database, at 1 000, 10 000 and 100 000 stored notes.

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "note_controller.h"
#include "note_store.h"
#include "preference_store.h"
#include "preferences_util.h"
#include "storage.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

const QString kUser = u"user-bench"_s;
const QString kOther = u"user-other"_s;
const QString kFloorKey = u"notes_whole_list"_s;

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
    std::vector<TranscriptModel> userNotes;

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
    std::fflush(stdout);
}

void compare(const QString &operation, int size, double rows, double floor)
{
    const QString suffix = u"_"_s + QString::number(size);
    figure(u"note_store_"_s + operation + u"_rows"_s + suffix, rows, "ms");
    figure(u"note_store_"_s + operation + u"_whole_list"_s + suffix, floor, "ms");
    figure(u"note_store_"_s + operation + u"_ratio"_s + suffix, floor / std::max(rows, 1e-6), "x");
}

void run(int size)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    Storage::close();
    QCoro::waitFor(PreferencesUtil::saveUserId(kUser));

    // One note in ten belongs to another user of the computer.
    std::vector<NoteStore::Record> mine, theirs;
    std::vector<TranscriptModel> all;
    for (int i = 0; i < size; ++i) {
        const TranscriptModel note = makeNote(i, i % 10 == 9 ? kOther : kUser);
        (note.userId == kUser ? mine : theirs).push_back(NoteController::recordOf(note));
        all.push_back(note);
    }
    NoteStore::rewriteOwner(kOther, {}, theirs);
    NoteStore::rewriteOwner(kUser, {}, mine);
    WholeList::writeAll(all);
    all.clear();

    const int rowRuns = 21;
    const int floorRuns = size >= 100000 ? 1 : size >= 10000 ? 3 : 11;

    NoteController controller;
    WholeList floor;
    floor.userId = kUser;
    const double loadRows = medianMs(5, [&](int) { QCoro::waitFor(controller.loadUserIdAndNotes()); });
    // A reload that finds every row unchanged keeps the records it holds; the first load reads
    // all rows, and is timed up to the roles of the first screenful of rows being read, as a
    // list view reads them for its first frame.
    NoteController fresh;
    const double firstLoadRows = medianMs(1, [&](int) {
        QCoro::waitFor(fresh.loadUserIdAndNotes());
        NoteListModel *list = fresh.noteList();
        for (int row = 0; row < std::min(20, list->count()); ++row) {
            const QModelIndex index = list->index(row);
            for (const int role : {int(NoteListModel::TitleRole), int(NoteListModel::DateTextRole),
                                   int(NoteListModel::FormatIconRole), int(NoteListModel::NoteIdRole)})
                index.data(role);
        }
    });
    const double loadFloor = medianMs(floorRuns, [&](int) { floor.load(); });
    compare(u"load"_s, size, firstLoadRows, loadFloor);
    figure(u"note_store_reload_rows_"_s + QString::number(size), loadRows, "ms");

    int serial = size;
    // Each change is timed until it is stored, not only until the call returns (which is when
    // an added note is safe in the pending-notes file).
    NoteStore &store = NoteStore::instance();
    const double addRows = medianMs(rowRuns, [&](int) {
        QCoro::waitFor(controller.addNote(makeNote(serial++, kUser)));
        QCoro::waitFor(store.idle());
    });
    const double addFloor = medianMs(floorRuns, [&](int) { floor.add(makeNote(serial++, kUser)); });
    compare(u"add"_s, size, addRows, addFloor);

    const double updateRows = medianMs(rowRuns, [&](int i) {
        TranscriptModel note =
            controller.userNoteAt(std::size_t(i * 97) % controller.userNoteCount())->note();
        note.title = u"Edited "_s + QString::number(i);
        QCoro::waitFor(controller.updateNote(note));
        QCoro::waitFor(store.idle());
    });
    const double updateFloor = medianMs(floorRuns, [&](int i) {
        TranscriptModel note = floor.userNotes[std::size_t(i * 97) % floor.userNotes.size()];
        note.title = u"Edited "_s + QString::number(i);
        floor.update(note);
    });
    compare(u"update"_s, size, updateRows, updateFloor);

    const double deleteRows = medianMs(rowRuns, [&](int i) {
        QCoro::waitFor(controller.deleteNote(
            controller.userNoteAt(std::size_t(i * 89) % controller.userNoteCount())->id()));
        QCoro::waitFor(store.idle());
    });
    const double deleteFloor = medianMs(floorRuns, [&](int i) {
        floor.remove(floor.userNotes[std::size_t(i * 89) % floor.userNotes.size()].id);
    });
    compare(u"delete"_s, size, deleteRows, deleteFloor);

    const double lookupRows = medianMs(rowRuns, [&](int i) {
        const QString id = controller.userNoteAt(std::size_t(i * 83) % controller.userNoteCount())->id();
        QCoro::waitFor(controller.getTranscriptByIdFromStorage(id));
    });
    const double lookupFloor = medianMs(floorRuns, [&](int i) {
        const QString id = floor.userNotes[std::size_t(i * 83) % floor.userNotes.size()].id;
        floor.lookup(id);
    });
    compare(u"lookup"_s, size, lookupRows, lookupFloor);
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
    // Sizes may be given on the command line (for profiling one of them); by default all three.
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000, 100000};
    for (const int size : sizes)
        run(size);
    return 0;
}
