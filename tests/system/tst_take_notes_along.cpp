// Taking notes along as a user does, against the development service: record two notes, export
// them all to a folder and back them up through the file dialogs of Settings, delete every note
// and the recordings, restore, and find both notes with audio that plays from this computer;
// restore again and still find two.
//
// Run inside scripts/with-testenv.sh (X server, D-Bus session, keyring, PulseAudio).

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>

#include "host_under_test.h"
#include "note_audio.h"
#include "storage.h"
#include "system_steps.h"
#include "system_walk.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::rowActions;
using voxaly::test::shot;
using voxaly::test::SystemWalk;
using voxaly::test::typeText;
using voxaly::test::waitUntil;
using voxaly::test::X11Driver;

namespace {
constexpr int kStepTimeout = HostUnderTest::StepTimeout;

QStringList filesIn(const QString &folder, const QString &pattern)
{
    QStringList files;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}
} // namespace

class TakeNotesAlongTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_walk.host.stop(); }
    void exportBackUpDeleteAndRestore();

private:
    /// From the notes list: Settings, and the row named @p row through the standard dialog,
    /// answered with @p path.
    bool chooseInSettings(const QString &row, const QString &path);
    bool toNotes();
    bool deleteTopNote();
    int rows() const { return int(rowActions(m_walk.host).size()); }

    SystemWalk m_walk;
    QString m_user;
};

void TakeNotesAlongTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop(SystemWalk::Sound))
        QSKIP(why);
    const QString missing = m_walk.prepare({u"espeak-ng"_s, u"paplay"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    m_user = m_walk.signedInWithoutDefaultFormat(u"Tara Travels"_s, u"tara@example.test"_s);
    QVERIFY(!m_user.isEmpty());
    QVERIFY(m_walk.makeSpeech(u"Buy milk and bread tomorrow morning."_s));
}

bool TakeNotesAlongTest::chooseInSettings(const QString &row, const QString &path)
{
    if (!m_walk.host.press(u"Settings"_s, u"page tab"_s) || !m_walk.host.waitForNode(row))
        return false;
    // The rows lie below the fold: pressed through their accessible action.
    if (!m_walk.host.activate(row))
        return false;
    // The dialog is a second window of the program; its file name field has the focus.
    if (!waitUntil([&] { return X11Driver::visibleWindowsOf(m_walk.host.processId()).size() > 1; },
                   kStepTimeout))
        return false;
    shot(u"take-along-dialog"_s);
    if (!X11Driver::key(u"ctrl+a"_s) || !typeText(path) || !X11Driver::key(u"Return"_s))
        return false;
    return waitUntil([&] { return X11Driver::visibleWindowsOf(m_walk.host.processId()).size() == 1; },
                     kStepTimeout);
}

bool TakeNotesAlongTest::toNotes()
{
    return m_walk.host.press(u"All Notes"_s, u"page tab"_s) && voxaly::test::waitForRowsAtRest(m_walk.host);
}

bool TakeNotesAlongTest::deleteTopNote()
{
    const int before = rows();
    return before > 0 && X11Driver::click(rowActions(m_walk.host).first().extents.center()) &&
           m_walk.host.press(u"Delete"_s, {}, HostUnderTest::Topmost) &&
           m_walk.host.waitForNode(u"Delete Note?"_s) && m_walk.host.press(u"Yes, Delete"_s) &&
           waitUntil([&] { return rows() == before - 1; }, kStepTimeout);
}

void TakeNotesAlongTest::exportBackUpDeleteAndRestore()
{
    const QProcessEnvironment env = HostUnderTest::environment(m_walk.devserver.origin());
    QVERIFY2(m_walk.startAtNotes(env), qPrintable(m_walk.describe()));
    QVERIFY2(m_walk.recordNote(), qPrintable(m_walk.describe()));
    QVERIFY2(waitUntil([&] { return rows() == 1; }, SystemWalk::NoteTimeout), qPrintable(m_walk.describe()));
    QVERIFY2(m_walk.recordNote(), qPrintable(m_walk.describe()));
    QVERIFY2(waitUntil([&] { return rows() == 2; }, SystemWalk::NoteTimeout), qPrintable(m_walk.describe()));

    // Export all into a folder of the user's.
    const QString exported = QDir::home().filePath(u"Exported notes"_s);
    QVERIFY(QDir().mkpath(exported));
    QVERIFY2(chooseInSettings(u"Export all notes…"_s, exported), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil(
                 [&] {
                     return filesIn(exported, u"*.md"_s).size() == 2 &&
                            filesIn(exported, u"*.m4a"_s).size() == 2;
                 },
                 kStepTimeout),
             qPrintable(filesIn(exported, u"*"_s).join(u", "_s) + m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"2 notes exported"_s), qPrintable(m_walk.host.describe()));

    // Back up, then delete every note and the recordings behind them.
    const QString archive = QDir::home().filePath(u"notes backup.tar"_s);
    QVERIFY2(chooseInSettings(u"Back up…"_s, archive), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return QFileInfo(archive).size() > 1024; }, kStepTimeout),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(toNotes(), qPrintable(m_walk.host.describe()));
    QVERIFY2(deleteTopNote(), qPrintable(m_walk.host.describe()));
    QVERIFY2(deleteTopNote(), qPrintable(m_walk.host.describe()));
    for (const QString &file : filesIn(voxaly::NoteAudio::recordingsFolder(), u"*.m4a"_s))
        QVERIFY(QFile::remove(file));
    QCOMPARE(filesIn(voxaly::Storage::dataFolder() + u"/audio"_s, u"*.m4a"_s), QStringList());

    // Restore: both notes, with their audio on this computer.
    QVERIFY2(chooseInSettings(u"Restore…"_s, archive), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"2 notes restored, 0 updated"_s), qPrintable(m_walk.host.describe()));
    QCOMPARE(filesIn(voxaly::NoteAudio::keptFolder(m_user), u"*.m4a"_s).size(), 2);
    QVERIFY2(toNotes(), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return rows() == 2; }, kStepTimeout), qPrintable(m_walk.host.describe()));
    shot(u"take-along-restored"_s);

    // The audio plays: the player reaches a length and a position past zero.
    QVERIFY2(m_walk.openNote(0), qPrintable(m_walk.describe()));
    QVERIFY2(m_walk.host.press(u"Play"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Pause"_s), qPrintable(m_walk.host.describe()));
    const QRegularExpression moving(u"^00:0[1-9]$"_s);
    QVERIFY2(waitUntil(
                 [&] {
                     const auto nodes = m_walk.host.showingNodes();
                     return std::any_of(nodes.begin(), nodes.end(),
                                        [&](const voxaly::test::AccessibleNode &n) {
                                            return moving.match(n.name).hasMatch();
                                        });
                 },
                 kStepTimeout),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.press(u"Pause"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.backToNotes(), qPrintable(m_walk.describe()));

    // Again: nothing doubles.
    QVERIFY2(chooseInSettings(u"Restore…"_s, archive), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"0 notes restored, 0 updated"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(toNotes(), qPrintable(m_walk.host.describe()));
    QCOMPARE(rows(), 2);
}

QTEST_MAIN(TakeNotesAlongTest)
#include "tst_take_notes_along.moc"
