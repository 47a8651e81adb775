// Editing summaries as a user does, against the development service: record a note, run it
// through a checklist, a bullet list and a table format, tick two boxes of the checklist,
// rewrite the bullet list in the Markdown editor, change a cell in the table editor, restart,
// and find every change kept.
//
// Run inside scripts/with-testenv.sh (X server, D-Bus session, keyring, PulseAudio).

#include <QCoroTask>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include "host_under_test.h"
#include "preference_store.h"
#include "record_json.h"
#include "recording_notification_server.h"
#include "storage.h"
#include "system_steps.h"
#include "system_walk.h"
#include "test_devserver.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::AccessibleNode;
using voxaly::test::HostUnderTest;
using voxaly::test::nodesTopFirst;
using voxaly::test::rowActions;
using voxaly::test::shot;
using voxaly::test::SystemWalk;
using voxaly::test::typeText;
using voxaly::test::waitForRowsAtRest;
using voxaly::test::waitUntil;
using voxaly::test::X11Driver;

namespace {
// Drives the host program through its real screens and checks each edit twice: in what the
// accessibility tree shows and in the summaries stored in the SQLite notes table. The setup
// prepares a signed-in user and a spoken WAV file, and a single test slot then records it, derives
// three notes from it and edits them, so each step depends on the ones before. Format titles tie
// the two views together, since they pick a note on screen and key the map read from the database.
// Desktop notifications serve as the signal that background work has finished.
constexpr int kStepTimeout = HostUnderTest::StepTimeout;
// Over sixteen words: the service's lists then have several items.
const QString kSpeech = u"Buy milk and bread tomorrow morning. Call the plumber about the kitchen sink. "
                        "Send the slides to Maria before the meeting on Friday."_s;

/// Every stored note's summary, by the title of the format it came from.
QMap<QString, QString> storedSummaries()
{
    QMap<QString, QString> summaries;
    {
        // A connection named for this function stays apart from the default one. The inner scope
        // exists so that the handle and the query are destroyed before removeDatabase, which
        // otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"peek"_s);
        db.setDatabaseName(voxaly::Storage::databasePath());
        // The first call happens while the host is running on the same database, so this reader
        // must not write to it or create the file.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery query(u"SELECT json FROM notes"_s, db);
            while (query.next()) {
                // With exceptions turned off, malformed text yields a discarded value, which the
                // next check skips.
                const auto json =
                    voxaly::Json::parse(query.value(0).toString().toStdString(), nullptr, false);
                // The order matters: the value is const, so looking up "summary" with the index
                // operator is only defined once contains has confirmed the key.
                if (json.is_discarded() || !json.contains("summary") || !json["summary"].is_string())
                    continue;
                // A format that is null or a plain string would make value() throw, hence the
                // is_object test. Such notes are filed under an empty title.
                const auto format = json.value("format", voxaly::Json::object());
                const QString title =
                    format.is_object() ? QString::fromStdString(format.value("title", "")) : QString();
                // Insert replaces, so if two notes share a format title, the one read last wins.
                summaries.insert(title, QString::fromStdString(json["summary"].get<std::string>()));
            }
        }
    }
    QSqlDatabase::removeDatabase(u"peek"_s);
    return summaries;
}
} // namespace

class SummaryEditingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void ticksEditsAndTableCellsAreKept();

private:
    void runThroughFormat(const QString &search, const QString &format);
    void openNoteOfFormat(const QString &format);
    void backToList();

    SystemWalk m_walk;
};

void SummaryEditingTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop(SystemWalk::Sound))
        QSKIP(why);
    const QString missing = m_walk.prepare({u"espeak-ng"_s, u"paplay"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    SystemWalk::darkThemeWhenAsked();
    QVERIFY(!m_walk.signedInWithoutDefaultFormat(u"Eda Edits"_s, u"eda@example.test"_s).isEmpty());
    QVERIFY(m_walk.makeSpeech(kSpeech));
}

void SummaryEditingTest::cleanupTestCase()
{
    m_walk.host.stop();
}

/// From the transcript note's screen: the picker, a search, the format, Generate; waits for
/// the result.
/// From the transcript note's screen: the picker, a search, the format, Generate; waits for
/// the result.
void SummaryEditingTest::runThroughFormat(const QString &search, const QString &format)
{
    QVERIFY2(m_walk.chooseFormat(search), qPrintable(m_walk.describe()));
    QVERIFY2(m_walk.host.press(format), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.generate(), qPrintable(m_walk.describe()));
}

/// Opens the note whose summary came from @p format (its badge names it).
void SummaryEditingTest::openNoteOfFormat(const QString &format)
{
    const int rows = int(rowActions(m_walk.host).size());
    for (int row = 0; row < rows; ++row) {
        QVERIFY2(m_walk.openNote(row), qPrintable(m_walk.describe()));
        if (m_walk.host.waitForNode(format, {}, false, 4000))
            return;
        backToList();
    }
    QFAIL(qPrintable(u"no note of "_s + format));
}

void SummaryEditingTest::backToList()
{
    QVERIFY2(m_walk.backToNotes(), qPrintable(m_walk.describe()));
    QVERIFY2(waitForRowsAtRest(m_walk.host), qPrintable(m_walk.host.describe()));
}

void SummaryEditingTest::ticksEditsAndTableCellsAreKept()
{
    const QProcessEnvironment env = HostUnderTest::environment(m_walk.devserver.origin());
    QVERIFY2(m_walk.startAtNotes(env), qPrintable(m_walk.describe()));

    // Record a note.
    QVERIFY2(m_walk.recordNote(), qPrintable(m_walk.describe()));
    QVERIFY2(waitUntil([&] { return rowActions(m_walk.host).size() == 1; }, SystemWalk::NoteTimeout),
             qPrintable(m_walk.host.describe()));

    // Through a checklist, a bullet list and a table format, from the transcript's screen.
    QVERIFY2(m_walk.openNote(0), qPrintable(m_walk.describe()));
    runThroughFormat(u"to-do"_s, u"To-Do List"_s);
    if (QTest::currentTestFailed())
        return;
    for (const auto &[search, format] :
         {std::pair{u"key"_s, u"Key Points"_s}, {u"daily"_s, u"Daily Plan"_s}}) {
        if (m_walk.host.screens().constLast() != u"NoteDetailScreen"_s) {
            const int count = int(rowActions(m_walk.host).size());
            // The transcript: the oldest, at the bottom.
            QVERIFY2(m_walk.openNote(count - 1), qPrintable(m_walk.describe()));
        }
        runThroughFormat(search, format);
        if (QTest::currentTestFailed())
            return;
    }
    if (m_walk.host.screens().constLast() == u"NoteDetailScreen"_s)
        backToList();
    QVERIFY2(waitUntil([&] { return rowActions(m_walk.host).size() == 4; }, SystemWalk::NoteTimeout),
             qPrintable(m_walk.host.describe()));
    const QMap<QString, QString> generated = storedSummaries();
    QVERIFY2(generated.value(u"To-Do List"_s).count(u"- [ ] "_s) >= 2,
             qPrintable(generated.value(u"To-Do List"_s)));

    // Tick the first two boxes of the checklist.
    openNoteOfFormat(u"To-Do List"_s);
    QList<AccessibleNode> boxes;
    QVERIFY2(waitUntil(
                 [&] {
                     boxes = nodesTopFirst(m_walk.host, [](const AccessibleNode &node) {
                         return node.role == u"check box"_s && !node.extents.isEmpty();
                     });
                     return boxes.size() >= 2;
                 },
                 kStepTimeout),
             qPrintable(m_walk.host.describe()));
    const qsizetype updated = m_walk.notifications.count(u"Note Updated"_s);
    QVERIFY(X11Driver::click(boxes[0].extents.center()));
    QVERIFY2(waitUntil([&] { return m_walk.notifications.count(u"Note Updated"_s) > updated; }, kStepTimeout),
             qPrintable(m_walk.host.describe()));
    QVERIFY(X11Driver::click(boxes[1].extents.center()));
    QVERIFY2(
        waitUntil([&] { return m_walk.notifications.count(u"Note Updated"_s) > updated + 1; }, kStepTimeout),
        qPrintable(m_walk.host.describe()));
    shot(u"editing-checklist-ticked"_s);
    backToList();

    // Rewrite the bullet list in the Markdown editor.
    openNoteOfFormat(u"Key Points"_s);
    QVERIFY2(m_walk.host.pressFor(u"CommonTextEditor"_s, u"Edit"_s), qPrintable(m_walk.host.describe()));
    QVERIFY(X11Driver::key(u"ctrl+End"_s));
    QVERIFY(X11Driver::key(u"Return"_s));
    QVERIFY(X11Driver::key(u"Return"_s));
    QVERIFY(typeText(u"Added by hand"_s));
    shot(u"editing-markdown-editor"_s);
    QVERIFY2(m_walk.host.pressFor(u"NoteDetailScreen"_s, u"Save"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Added by hand"_s), qPrintable(m_walk.host.describe()));
    backToList();

    // Change a cell in the table editor.
    openNoteOfFormat(u"Daily Plan"_s);
    QVERIFY2(m_walk.host.pressFor(u"DynamicHtmlTable"_s, u"Edit"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.press(u"1"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Edit Cell"_s), qPrintable(m_walk.host.describe()));
    QTest::qWait(300);
    QVERIFY(X11Driver::key(u"ctrl+a"_s));
    QVERIFY(typeText(u"First thing"_s));
    shot(u"editing-table-cell"_s);
    QVERIFY2(m_walk.host.press(u"Save"_s, {}, HostUnderTest::Topmost), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"First thing"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return !m_walk.host.findNode(u"Edit Cell"_s); }, kStepTimeout),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.pressFor(u"NoteDetailScreen"_s, u"Save"_s), qPrintable(m_walk.host.describe()));
    backToList();
    m_walk.host.stop();

    // A restart finds every change.
    const QMap<QString, QString> kept = storedSummaries();
    const QString checklist = kept.value(u"To-Do List"_s);
    QVERIFY2(checklist.startsWith(generated.value(u"To-Do List"_s).section(u'\n', 0, 0)),
             qPrintable(checklist));
    QCOMPARE(checklist.count(u"- [x] "_s), 2);
    QVERIFY2(kept.value(u"Key Points"_s).endsWith(u"\n\nAdded by hand"_s),
             qPrintable(kept.value(u"Key Points"_s)));
    QVERIFY2(kept.value(u"Daily Plan"_s).contains(u"| First thing |"_s),
             qPrintable(kept.value(u"Daily Plan"_s)));

    QVERIFY2(m_walk.startAtNotes(env), qPrintable(m_walk.describe()));
    QVERIFY2(waitUntil([&] { return rowActions(m_walk.host).size() == 4; }, kStepTimeout),
             qPrintable(m_walk.host.describe()));
    openNoteOfFormat(u"Key Points"_s);
    QVERIFY2(m_walk.host.waitForNode(u"Added by hand"_s), qPrintable(m_walk.host.describe()));
    backToList();
    openNoteOfFormat(u"Daily Plan"_s);
    QVERIFY2(m_walk.host.waitForNode(u"First thing"_s), qPrintable(m_walk.host.describe()));
    shot(u"editing-table-after-restart"_s);
    m_walk.host.stop();
}

QTEST_MAIN(SummaryEditingTest)
#include "tst_summary_editing.moc"
