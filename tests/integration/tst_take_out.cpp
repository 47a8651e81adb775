// Taking notes out and back in against the real note store (SQLite, the pending-notes file),
// real files and the real recordings ledger: the backup archive read as outside input, restore
// run twice, which version of a note wins, the names of an export, and which audio the
// housekeeping removes.

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include "note_archive.h"
#include "note_audio.h"
#include "note_controller.h"
#include "note_store.h"
#include "notes_fixture.h"
#include "preference_store.h"
#include "recording_ledger.h"
#include "recordings_housekeeping.h"
#include "sound_controller.h"
#include "stored_shortcuts.h"
#include "take_out_controller.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

// Drives backup, restore, export and the recordings housekeeping through their process-wide
// controllers, then checks both what the controllers report and what is left on disk. The free
// functions at the top build notes and raw tar bytes, and write, read or list files. The tests use
// them to set a scene, run one operation with QCoro::waitFor and compare the outcome. Notes, the
// ledger, preferences and archive limits outlive a single test, so cleanup() resets what the next
// row would trip over. Writes to the store and ledger are queued, so a test waits for them before
// it relies on files.
const QString kUser = u"user-take-out"_s;

// Builds the note through JSON, the form in which it also travels in notes.json. Ages count back
// from now in days, and a negative updatedDaysAgo leaves updatedAt out altogether. For example,
// daysAgo 10 with updatedDaysAgo 0 gives a note made ten days ago and changed just now.
TranscriptModel makeNote(const QString &id, const QString &title, const QString &text, int daysAgo = 0,
                         int updatedDaysAgo = -1)
{
    Json json = Json::object();
    json["_id"] = id.toStdString();
    json["title"] = title.toStdString();
    json["text"] = text.toStdString();
    // The export test looks for this exact "- " form under the Summary heading.
    json["summary"] = QString(u"- "_s + text).toStdString();
    json["file"] = QString(id + u".m4a"_s).toStdString();
    const QDateTime made = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
    json["createdAt"] = made.toString(Qt::ISODateWithMs).toStdString();
    if (updatedDaysAgo >= 0)
        json["updatedAt"] = QDateTime::currentDateTimeUtc()
                                .addDays(-updatedDaysAgo)
                                .toString(Qt::ISODateWithMs)
                                .toStdString();
    return TranscriptModel::fromJson(json);
}

/// One ustar header and its data as a hostile writer would make them, without the product's
/// checks: any name, type and size field.
QByteArray rawEntry(const QByteArray &name, char type, const QByteArray &data, qint64 sizeField = -1,
                    bool goodChecksum = true)
{
    // Zeroing the whole block supplies the NUL terminators and leaves every field not written
    // below empty.
    char header[512] = {};
    // The ustar name field is 100 bytes wide, so a longer name is cut rather than running into the
    // mode field.
    std::memcpy(header, name.constData(), size_t(std::min<qsizetype>(name.size(), 100)));
    std::memcpy(header + 100, "0000600", 7);
    // Tar sizes are octal text: the five bytes of "AUDIO" become 00000000005, and a claimed 1 <<
    // 20 becomes 00004000000. A non-negative sizeField replaces the true length, which lets the
    // header promise more than follows.
    const QByteArray size =
        QByteArray::number(sizeField < 0 ? data.size() : sizeField, 8).rightJustified(11, '0');
    std::memcpy(header + 124, size.constData(), 11);
    std::memcpy(header + 136, "00000000000", 11);
    header[156] = type;
    // Types '2' and '1' are symbolic and hard links, whose target belongs at offset 157. It points
    // outside any folder a restore could be writing to.
    if (type == '2' || type == '1')
        std::memcpy(header + 157, "/etc/passwd", 11);
    // Six bytes take in the literal's closing NUL, which is part of the magic. The version that
    // follows is two digits without one.
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    // The tar checksum adds up all 512 header bytes as unsigned values, with its own eight bytes
    // counted as spaces. It must come after every other field is set, since a later change would
    // make it wrong.
    qint64 sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    // Off by one, so the entry differs from a valid one in its checksum alone.
    if (!goodChecksum)
        sum += 1;
    // Six octal digits go to 148, the NUL at 154 is left from the zeroed header and the space at
    // 155 ends the field.
    const QByteArray digits = QByteArray::number(sum, 8).rightJustified(6, '0');
    std::memcpy(header + 148, digits.constData(), 6);
    header[155] = ' ';
    QByteArray out(header, 512);
    out += data;
    // Pads the data to a full 512-byte block: 5 bytes get 507 more and 3000 get 72. The outer
    // modulo keeps empty or exactly filled data from gaining a whole extra block.
    out += QByteArray((512 - data.size() % 512) % 512, '\0');
    return out;
}

// Two zero blocks of 512 bytes, the end mark of a tar archive. Rows that leave it off do so on
// purpose.
const QByteArray kEnd(1024, '\0');

// Starting from an explicit array makes an empty vector come out as [] rather than null.
QByteArray notesJson(const std::vector<TranscriptModel> &notes)
{
    Json list = Json::array();
    for (const auto &note : notes)
        list.push_back(note.toJson());
    return QByteArray::fromStdString(list.dump());
}

// Creates missing parent folders and replaces an existing file. QVERIFY returns from the function
// it stands in, so this must return void, and a failed open marks the test as failed while the
// caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

// A file that can't be opened reads as empty, so a missing file and an empty one look alike.
// Compare the result with non-empty bytes when the file's existence matters.
QByteArray readFile(const QString &path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Ids come from the controller's list, not from the store, and are sorted so that tests needn't
// know its order. Duplicates are kept, so a note held twice shows up in a comparison.
QStringList noteIds()
{
    QStringList ids;
    for (const auto &note : NoteController::global()->userNotes())
        ids << note->id;
    ids.sort();
    return ids;
}

// Lists files at any depth, including hidden and system entries, so that a stray dotfile or broken
// link is noticed too. Only paths are returned: changed contents and empty folders don't show, and
// a missing folder gives an empty list.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // SQLite's journals and the store's pending-notes file come and go with the store's own
        // writes, whenever its queue empties.
        const bool storesOwn = file.endsWith(u"-journal"_s) || file.endsWith(u"-wal"_s) ||
                               file.endsWith(u"-shm"_s) || file.endsWith(u"/notes-pending.jsonl"_s);
        if (!storesOwn)
            files << file;
    }
    files.sort();
    return files;
}

} // namespace

// Qt Test runs the private slots: initTestCase() once, then each test once per row of its _data
// function, with cleanup() after every row, even a failed one.
class TakeOutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // setUp() answers with a text saying what is missing, empty when all is well. The ledger loads
    // in the background, and the tests write rows to it and read from it, so none may start before
    // isLoaded() holds.
    void initTestCase()
    {
        const QString missing = m_notes.setUp(kUser);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY(m_work.isValid());
        RecordingLedger::instance().startLoading();
        QTRY_VERIFY(RecordingLedger::instance().isLoaded());
    }

    // The controllers live as long as the process, so anything left here would leak into the next
    // row, such as the small limits of the hostile archives. Ledger rows and other users' kept
    // folders are not touched, so a test that makes them and can't leave them must remove them
    // itself.
    void cleanup()
    {
        voxaly::test::NotesFixture::deleteAllNotes();
        QDir(NoteAudio::keptFolder(kUser)).removeRecursively();
        QDir(NoteAudio::recordingsFolder()).removeRecursively();
        PreferenceStore::remove(TakeOutController::kShortcutsKey);
        TakeOutController::global()->setLimits({});
    }

    // Where the fault lies in some other entry, a valid notes.json stands before it. A restore
    // that applied entries as it met them would then leave incoming1 behind, which the test looks
    // for.
    void hostileArchiveChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("archive");
        const TranscriptModel incoming = makeNote(u"incoming1"_s, u"Incoming"_s, u"from outside"_s);
        const QByteArray notes = rawEntry("notes.json", '0', notesJson({incoming}));
        const QByteArray audio = rawEntry("audio/incoming1.m4a", '0', "AUDIO");
        QTest::newRow("parent folder") << notes + rawEntry("../escaped.m4a", '0', "x") + kEnd;
        // The name begins with the permitted audio/ folder and climbs out only afterwards, so
        // checking how it starts is not enough.
        QTest::newRow("parent inside a path") << notes + rawEntry("audio/../../escaped.m4a", '0', "x") + kEnd;
        QTest::newRow("absolute name") << notes + rawEntry("/tmp/escaped.m4a", '0', "x") + kEnd;
        QTest::newRow("backslash") << notes + rawEntry("audio\\..\\escaped.m4a", '0', "x") + kEnd;
        // Name and checksum are those of a proper audio entry; only the type differs. The hard
        // link and device rows work the same way.
        QTest::newRow("symbolic link") << notes + rawEntry("audio/incoming1.m4a", '2', {}) + kEnd;
        QTest::newRow("hard link") << notes + rawEntry("audio/incoming1.m4a", '1', {}) + kEnd;
        QTest::newRow("folder") << notes + rawEntry("audio/", '5', {}) + kEnd;
        QTest::newRow("device") << notes + rawEntry("audio/incoming1.m4a", '3', {}) + kEnd;
        // 3000 bytes exceed the 2048 that the test sets as its first limit, yet stay far below the
        // 1 << 20 of the second.
        QTest::newRow("file larger than allowed")
            << notes + rawEntry("audio/incoming1.m4a", '0', QByteArray(3000, 'a')) + kEnd;
        // The header promises 1048576 bytes, but one padded block follows and the archive ends
        // there.
        QTest::newRow("size field beyond the data")
            << notes + rawEntry("audio/incoming1.m4a", '0', "AUDIO", 1 << 20);
        // The audio entry takes 1024 bytes, a header and one padded block. Dropping 600 leaves
        // 424, so the archive breaks off inside that header.
        QTest::newRow("cut off") << QByteArray(notes + audio).chopped(600);
        QTest::newRow("no end blocks") << notes + audio;
        // A sizeField of -1 keeps the true length, leaving the checksum as the only thing wrong.
        QTest::newRow("bad checksum")
            << notes + rawEntry("audio/incoming1.m4a", '0', "AUDIO", -1, false) + kEnd;
        QTest::newRow("same name twice") << notes + notes + kEnd;
        QTest::newRow("unknown file") << notes + rawEntry("run.sh", '0', "rm -rf ~") + kEnd;
        QTest::newRow("audio named by a path") << notes + rawEntry("audio/a/b.m4a", '0', "x") + kEnd;
        QTest::newRow("notes not a list") << rawEntry("notes.json", '0', R"({"_id":"x"})") + kEnd;
        // Valid JSON and a proper list, but the title is a number where text is needed.
        QTest::newRow("note of the wrong shape")
            << rawEntry("notes.json", '0', R"([{"_id":"x","title":7}])") + kEnd;
        QTest::newRow("notes not JSON") << rawEntry("notes.json", '0', "[{") + kEnd;
        QTest::newRow("shortcuts of the wrong shape")
            << notes + rawEntry("shortcuts.json", '0', R"([3])") + kEnd;
        QTest::newRow("no notes") << audio + kEnd;
        QTest::newRow("empty file") << QByteArray();
        // Four full blocks, so the length fits a tar archive and the content has to give it away.
        QTest::newRow("not an archive") << QByteArray(2048, 'z');
    }

    // Takes a snapshot of the files, tries the restore and expects the same snapshot, one failed
    // signal and no done signal. The local note shows that a refusal leaves existing notes alone
    // as well.
    void hostileArchiveChangesNothing()
    {
        QFETCH(QByteArray, archive);
        TakeOutController *takeOut = TakeOutController::global();
        takeOut->setLimits({2048, 1 << 20, 100});
        QCoro::waitFor(NoteController::global()->addNote(makeNote(u"local1"_s, u"Local"_s, u"mine"_s)));
        // The store must finish writing local1 before the snapshot, or files it creates late would
        // look like the restore's doing.
        QCoro::waitFor(NoteStore::instance().idle());
        const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QStringList before = filesUnder(dataFolder) + filesUnder(QDir::homePath() + u"/Documents"_s);
        const QString path = m_work.filePath(u"hostile/backup.tar"_s);
        writeFile(path, archive);

        QSignalSpy failed(takeOut, &TakeOutController::failed);
        QSignalSpy done(takeOut, &TakeOutController::done);
        const auto restored = QCoro::waitFor(takeOut->restore(path));
        QVERIFY(!restored);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(done.size(), 0);
        // Waits again so that a write queued by the restore has landed before the checks.
        QCoro::waitFor(NoteStore::instance().idle());
        QCOMPARE(noteIds(), QStringList{u"local1"_s});
        QVERIFY(!voxaly::test::NotesFixture::stored(u"incoming1"_s));
        QVERIFY(!PreferenceStore::contains(TakeOutController::kShortcutsKey));
        QCOMPARE(filesUnder(dataFolder) + filesUnder(QDir::homePath() + u"/Documents"_s), before);
        // Anything unpacked beside the archive would show up here.
        QCOMPARE(filesUnder(m_work.filePath(u"hostile"_s)), QStringList{path});
        // The target of the "absolute name" row, which lies outside the folders compared above.
        QVERIFY(!QFile::exists(u"/tmp/escaped.m4a"_s));
    }

    // Backs up two notes whose audio lives in different places, wipes everything, then restores
    // the same archive twice. The first run must bring all of it back, and the second must find
    // nothing to add.
    void restoringTwiceGivesTheSameNotes()
    {
        NoteController *notes = NoteController::global();
        TakeOutController *takeOut = TakeOutController::global();
        QCoro::waitFor(notes->addNote(makeNote(u"first1"_s, u"First"_s, u"tomorrow morning"_s)));
        QCoro::waitFor(notes->addNote(makeNote(u"second2"_s, u"Second"_s, u"buy milk"_s)));
        const QByteArray firstAudio = "first note's audio bytes";
        writeFile(NoteAudio::keptPathOf(kUser, u"first1"_s), firstAudio);
        // The second note's audio is the recording that became it.
        const QByteArray secondAudio = "second recording";
        writeFile(NoteAudio::recordingsFolder() + u"/record_2.m4a"_s, secondAudio);
        RecordingLedger &ledger = RecordingLedger::instance();
        // The ledger knows a recording by its bare file name. The row is begun, linked to its note
        // and settled, then flushed, so that backUp() can find the audio of second2, which has no
        // kept copy.
        ledger.begin(u"record_2.m4a"_s, kUser, QDateTime::currentMSecsSinceEpoch());
        ledger.linkNote(u"record_2.m4a"_s, u"second2"_s);
        ledger.settle(u"record_2.m4a"_s);
        QVERIFY(QCoro::waitFor(ledger.flushed(std::chrono::seconds(10))));
        const QList<ShortcutModel> bindings = {ShortcutModel::fromJson(
            Json::parse(R"({"id":"record","action":"record","key":82,"modifiers":[1,2]})"))};
        // Passing nullopt builds the stored value from scratch, with bindings for this user only.
        PreferenceStore::setString(TakeOutController::kShortcutsKey,
                                   StoredShortcuts::withBindings(std::nullopt, kUser, bindings));

        const QString archive = m_work.filePath(u"backup.tar"_s);
        QVERIFY(QCoro::waitFor(takeOut->backUp(archive)));

        // Removes notes, kept audio, recordings and shortcuts, so that whatever the checks find
        // afterwards came out of the archive.
        voxaly::test::NotesFixture::deleteAllNotes();
        QDir(NoteAudio::keptFolder(kUser)).removeRecursively();
        QDir(NoteAudio::recordingsFolder()).removeRecursively();
        PreferenceStore::remove(TakeOutController::kShortcutsKey);

        const auto once = QCoro::waitFor(takeOut->restore(archive));
        QVERIFY(once);
        QCOMPARE(once->added, 2);
        QCOMPARE(once->audio, 2);
        QCOMPARE(noteIds(), (QStringList{u"first1"_s, u"second2"_s}));
        QCOMPARE(readFile(NoteAudio::keptPathOf(kUser, u"first1"_s)), firstAudio);
        // Audio that was a recording comes back as a kept copy under the note's id, not in the
        // recordings folder.
        QCOMPARE(readFile(NoteAudio::keptPathOf(kUser, u"second2"_s)), secondAudio);
        // The player takes the copy kept here, not the service's.
        QCoro::waitFor(SoundController::global()->playAudio(*notes->noteWithId(u"first1"_s)));
        QCOMPARE(SoundController::global()->audioUrl(),
                 QUrl::fromLocalFile(NoteAudio::keptPathOf(kUser, u"first1"_s)).toString());
        QCoro::waitFor(SoundController::global()->stopAudio());
        const auto stored = voxaly::test::NotesFixture::stored(u"second2"_s);
        QVERIFY(stored);
        QCOMPARE(stored->text, u"buy milk"_s);
        // makeNote() sets no user, yet the stored note must belong to kUser.
        QCOMPARE(stored->userId, kUser);
        const auto restoredBindings =
            StoredShortcuts::bindingsOf(PreferenceStore::getString(TakeOutController::kShortcutsKey), kUser);
        QVERIFY(restoredBindings);
        QCOMPARE(restoredBindings->size(), 1);
        QCOMPARE(restoredBindings->first().toJson(), bindings.first().toJson());

        // Both ids are present now in the same version, so the two notes count as kept and none as
        // added.
        const auto twice = QCoro::waitFor(takeOut->restore(archive));
        QVERIFY(twice);
        QCOMPARE(twice->added, 0);
        QCOMPARE(twice->kept, 2);
        QCOMPARE(noteIds(), (QStringList{u"first1"_s, u"second2"_s}));
        QCOMPARE(notes->userNoteCount(), std::size_t(2));
        // The store holds each note once, as a fresh load of it shows.
        QCoro::waitFor(notes->loadUserIdAndNotes());
        QCOMPARE(notes->userNoteCount(), std::size_t(2));
    }

    // The numbers are ages, so the smaller one is the newer version: 1 against 5 keeps the local
    // text. On a tie the local note stays.
    void newerVersionWins_data()
    {
        QTest::addColumn<int>("localUpdatedDaysAgo");
        QTest::addColumn<int>("backedUpdatedDaysAgo");
        QTest::addColumn<QString>("kept");
        QTest::newRow("newer local edit") << 1 << 5 << u"edited here"_s;
        QTest::newRow("newer backup") << 5 << 1 << u"edited there"_s;
        QTest::newRow("same moment") << 3 << 3 << u"edited here"_s;
    }

    void newerVersionWins()
    {
        QFETCH(int, localUpdatedDaysAgo);
        QFETCH(int, backedUpdatedDaysAgo);
        QFETCH(QString, kept);
        TranscriptModel backed = makeNote(u"shared1"_s, u"Shared"_s, u"edited there"_s, 10, 0);
        backed.updatedAt = DateTime(QDateTime::currentDateTimeUtc().addDays(-backedUpdatedDaysAgo));
        TranscriptModel local = makeNote(u"shared1"_s, u"Shared"_s, u"edited here"_s, 10, 0);
        // Copying the value makes the tie exact. Two separate readings of the clock could differ
        // by milliseconds and turn "same moment" into a newer version.
        local.updatedAt = backed.updatedAt;
        if (localUpdatedDaysAgo != backedUpdatedDaysAgo)
            local.updatedAt = DateTime(QDateTime::currentDateTimeUtc().addDays(-localUpdatedDaysAgo));
        const QString path = m_work.filePath(u"versions.tar"_s);
        // Uses the product's own writer, so the archive is well formed and only the note's version
        // decides the outcome.
        writeFile(path, *NoteArchive::write({{u"notes.json"_s, notesJson({backed})}}));
        QCoro::waitFor(NoteController::global()->addNote(local));

        QVERIFY(QCoro::waitFor(TakeOutController::global()->restore(path)));
        QCOMPARE(noteIds(), QStringList{u"shared1"_s});
        // The winner must be the same in the controller's list and in the store, or the text would
        // change at the next load.
        QCOMPARE(NoteController::global()->noteWithId(u"shared1"_s)->text, kept);
        QCOMPARE(voxaly::test::NotesFixture::stored(u"shared1"_s)->text, kept);
    }

    // Writes and reads back in memory, expecting names, order and bytes to be unchanged.
    void archiveKeepsWhatItWasGiven()
    {
        // Long names take ustar's prefix field.
        const QString deep = u"audio/"_s + QString(120, u'x') + u"/a note.m4a"_s;
        // The deep name has 137 characters, over the 100 of the name field, and has to be split at
        // a slash. 1500 bytes don't fill their last block, so the padding must not come back as
        // data, and the empty file has no data block at all.
        const std::vector<NoteArchive::File> files = {
            {u"notes.json"_s, "[]"}, {deep, QByteArray(1500, '\1')}, {u"empty"_s, {}}};
        const auto archive = NoteArchive::write(files);
        QVERIFY(archive);
        QCOMPARE(archive->size() % 512, 0);
        const NoteArchive::Read read = NoteArchive::read(*archive);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.files.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            QCOMPARE(read.files[i].name, files[i].name);
            QCOMPARE(read.files[i].data, files[i].data);
        }
        // The writer turns down a climbing name too, instead of producing an archive that restore
        // would refuse.
        QVERIFY(!NoteArchive::write({{u"../x"_s, "x"}}));
    }

    // Each title is awkward as a file name in its own way. Separators and control characters must
    // not survive, leading dots go, and "..." leaves nothing and falls back to Note. "same"
    // becomes "same (2)" because names that differ only in case count as equal.
    void exportAllWritesSafeUniqueNames()
    {
        NoteController *notes = NoteController::global();
        const QStringList titles = {u"../../etc/passwd"_s,  u".hidden"_s, u"a/b\\c"_s, u"Same"_s, u"same"_s,
                                    u"bell\x07 and\ttab"_s, u"..."_s,     u"Taken"_s};
        for (int i = 0; i < titles.size(); ++i)
            QCoro::waitFor(notes->addNote(
                makeNote(u"n"_s + QString::number(i), titles[i], u"words "_s + QString::number(i))));
        // The number in the id is the title's index, so n3 is "Same" and its audio must be
        // exported under that name.
        writeFile(NoteAudio::keptPathOf(kUser, u"n3"_s), "audio of Same");
        const QString folder = m_work.filePath(u"export"_s);
        // Has to exist before the export: the note titled "Taken" must then move to "Taken (2)"
        // and leave this file as it was.
        writeFile(folder + u"/Taken.md"_s, "the user's own file");

        QVERIFY(QCoro::waitFor(TakeOutController::global()->exportAll(folder)));

        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        QStringList expected = {u"Note.md"_s,       u"same (2).md"_s, u"Same.m4a"_s, u"Same.md"_s,
                                u"Taken (2).md"_s,  u"Taken.md"_s,    u"a b c.md"_s, u"bell and tab.md"_s,
                                u"etc passwd.md"_s, u"hidden.md"_s};
        expected.sort();
        QCOMPARE(names, expected);
        // entryList() sees the top folder only. The recursive count shows that no title created a
        // subfolder with files in it.
        QCOMPARE(filesUnder(m_work.filePath(u"export"_s)).size(), expected.size());
        QCOMPARE(readFile(folder + u"/Taken.md"_s), QByteArray("the user's own file"));
        QCOMPARE(readFile(folder + u"/Same.m4a"_s), QByteArray("audio of Same"));
        const QString same = QString::fromUtf8(readFile(folder + u"/Same.md"_s));
        QVERIFY2(same.startsWith(u"# Same\n"_s), qPrintable(same));
        QVERIFY(same.contains(u"## Summary\n\n- words 3"_s));
        QVERIFY(same.contains(u"## Transcript\n\nwords 3"_s));
        QVERIFY(same.contains(QDate::currentDate().toString(Qt::ISODate)));
    }

    // Sets up audio that differs in owner, age and state, removes what is older than 30 days and
    // checks each file by name. Just two may go: a recording of this user that is old, linked and
    // settled, and this user's kept copy for an old note.
    void housekeepingRemovesOnlyOwnKeptAudio()
    {
        NoteController *notes = NoteController::global();
        RecordingLedger &ledger = RecordingLedger::instance();
        const QString folder = NoteAudio::recordingsFolder();
        const qint64 old = QDateTime::currentDateTimeUtc().addDays(-40).toMSecsSinceEpoch();
        const qint64 recent = QDateTime::currentMSecsSinceEpoch();
        QCoro::waitFor(notes->addNote(makeNote(u"old1"_s, u"Old"_s, u"old"_s, 40)));
        QCoro::waitFor(notes->addNote(makeNote(u"new1"_s, u"New"_s, u"new"_s, 1)));
        // Has a kept copy but no recording. That copy is written moments before the run, so its
        // age has to be taken from the note, made 40 days ago.
        QCoro::waitFor(notes->addNote(makeNote(u"oldkept"_s, u"Old restored"_s, u"old"_s, 40)));
        // One file in the recordings folder with its ledger row. An empty owner means that no row
        // is written, an empty note that the row is not linked, and made is in milliseconds since
        // the epoch.
        struct Recording
        {
            QString file;
            QString owner;
            qint64 made;
            QString note;
            bool settled;
        };
        // Only the first entry meets every condition for removal. Each of the others misses at
        // least one: too recent, not settled, another user's, or without a ledger row. No note
        // with the id ghost1 exists.
        const std::vector<Recording> recordings = {
            {u"mine_old.m4a"_s, kUser, old, u"old1"_s, true},
            {u"mine_new.m4a"_s, kUser, recent, u"new1"_s, true},
            {u"mine_pending.m4a"_s, kUser, old, {}, false},
            {u"mine_linked_unsettled.m4a"_s, kUser, old, u"ghost1"_s, false},
            {u"theirs_old.m4a"_s, u"another-user"_s, old, u"old1"_s, true},
            {u"before_rows.m4a"_s, {}, old, {}, false},
        };
        for (const Recording &r : recordings) {
            writeFile(folder + u'/' + r.file, QByteArray(1000, 'a'));
            if (r.owner.isEmpty())
                continue;
            ledger.begin(r.file, r.owner, r.made);
            if (!r.note.isEmpty())
                ledger.linkNote(r.file, r.note);
            if (r.settled)
                ledger.settle(r.file);
        }
        // The rows have to be written out before the housekeeping decides which files may go.
        QVERIFY(QCoro::waitFor(ledger.flushed(std::chrono::seconds(10))));
        writeFile(NoteAudio::keptPathOf(kUser, u"oldkept"_s), "kept");
        writeFile(NoteAudio::keptPathOf(kUser, u"new1"_s), "kept");
        writeFile(NoteAudio::keptPathOf(u"another-user"_s, u"oldkept"_s), "theirs");

        RecordingsHousekeeping *housekeeping = RecordingsHousekeeping::global();
        QCoro::waitFor(housekeeping->refreshTask());
        // Six recordings of 1000 bytes each, those of the other user and without a row included.
        // The few bytes of kept copies are not counted.
        QCOMPARE(housekeeping->sizeBytes(), qint64(6000));
        QSignalSpy removed(housekeeping, &RecordingsHousekeeping::removed);
        // One recording, mine_old.m4a, and one kept copy, that of oldkept. A single signal reports
        // both.
        QCOMPARE(QCoro::waitFor(housekeeping->removeOlderThan(30)), 2);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(0).toInt(), 2);

        QVERIFY(!QFile::exists(folder + u"/mine_old.m4a"_s));
        QVERIFY(!QFile::exists(NoteAudio::keptPathOf(kUser, u"oldkept"_s)));
        for (const QString &stays : {u"mine_new.m4a"_s, u"mine_pending.m4a"_s, u"mine_linked_unsettled.m4a"_s,
                                     u"theirs_old.m4a"_s, u"before_rows.m4a"_s})
            QVERIFY2(QFile::exists(folder + u'/' + stays), qPrintable(stays));
        QVERIFY(QFile::exists(NoteAudio::keptPathOf(kUser, u"new1"_s)));
        QCOMPARE(readFile(NoteAudio::keptPathOf(u"another-user"_s, u"oldkept"_s)), QByteArray("theirs"));
        // The size follows the removal without another refresh: one recording of 1000 bytes is
        // gone.
        QCOMPARE(housekeeping->sizeBytes(), qint64(5000));
        // The notes stay, and their audio is the service's again.
        QCOMPARE(noteIds(), (QStringList{u"new1"_s, u"old1"_s, u"oldkept"_s}));
        QVERIFY(!NoteAudio::localFileOf(*notes->noteWithId(u"old1"_s)));
        // Removing the local audio must leave the note's file field as it was, since that names
        // the service's copy.
        QCOMPARE(notes->noteWithId(u"old1"_s)->file, u"old1.m4a"_s);

        // cleanup() leaves the ledger alone, so the rows made here are forgotten and the change
        // flushed, lest later tests find rows for files that are gone.
        for (const Recording &r : recordings)
            if (!r.owner.isEmpty())
                ledger.forget(r.file);
        QVERIFY(QCoro::waitFor(ledger.flushed(std::chrono::seconds(10))));
        // cleanup() clears the kept folder of kUser only.
        QDir(NoteAudio::keptFolder(u"another-user"_s)).removeRecursively();
    }

private:
    voxaly::test::NotesFixture m_notes;
    // Shared by all tests and deleted with the test object. Each test uses names of its own in it,
    // because cleanup() doesn't empty it.
    QTemporaryDir m_work;
};

QTEST_MAIN(TakeOutTest)
#include "tst_take_out.moc"
