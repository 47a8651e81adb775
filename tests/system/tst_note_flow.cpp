// Reading and acting on notes as a user does, against the development service: record a note,
// open it, rename it, run it through a checklist format, play it (skip, 1.5X, drag, stop),
// delete one note from the list's menu and another from its screen, restart and find the list
// as it was left.
//
// Run inside scripts/with-testenv.sh (X server, D-Bus session, keyring, PulseAudio).

#include <QCoroTask>
#include <QRegularExpression>
#include <QTest>

#include "host_under_test.h"
#include "preference_store.h"
#include "recording_notification_server.h"
#include "system_steps.h"
#include "system_walk.h"
#include "test_devserver.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::AccessibleNode;
using voxaly::test::HostUnderTest;
using voxaly::test::rowActions;
using voxaly::test::runTool;
using voxaly::test::shot;
using voxaly::test::SystemWalk;
using voxaly::test::typeText;
using voxaly::test::waitUntil;
using voxaly::test::X11Driver;

namespace {
constexpr int kStepTimeout = HostUnderTest::StepTimeout;
// Long enough to skip and drag through: about 20 seconds of speech.
const QString kSpeech = u"Buy milk and bread tomorrow morning. Call the plumber about the kitchen sink. "
                        "Send the slides to Maria before the meeting on Friday. Book the train to Lyon "
                        "for the conference next month."_s;

/// Seconds of an "mm:ss" label.
int secondsOf(const QString &label)
{
    static const QRegularExpression re(u"^(\\d\\d):(\\d\\d)$"_s);
    const auto match = re.match(label);
    return match.hasMatch() ? match.captured(1).toInt() * 60 + match.captured(2).toInt() : -1;
}
} // namespace

class NoteFlowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void readActOnAndDeleteNotes();

private:
    /// The text of the full player's label left (position) or right (total) of its track.
    int playerSeconds(bool total) const;

    SystemWalk m_walk;
};

void NoteFlowTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop(SystemWalk::Sound))
        QSKIP(why);
    const QString missing = m_walk.prepare({u"espeak-ng"_s, u"paplay"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    SystemWalk::darkThemeWhenAsked();
    QVERIFY(!m_walk.signedInWithoutDefaultFormat(u"Nora Notes"_s, u"nora@example.test"_s).isEmpty());
    QVERIFY(m_walk.makeSpeech(kSpeech));
}

void NoteFlowTest::cleanupTestCase()
{
    m_walk.host.stop();
}

int NoteFlowTest::playerSeconds(bool total) const
{
    const auto track = m_walk.host.findNode(u"Playback position"_s);
    if (!track)
        return -1;
    // The two time labels sit under the track, at its two ends.
    std::optional<AccessibleNode> best;
    for (const AccessibleNode &node : m_walk.host.showingNodes()) {
        if (secondsOf(node.name) < 0 || node.extents.top() < track->extents.top())
            continue;
        if (!best ||
            (total ? node.extents.left() > best->extents.left() : node.extents.left() < best->extents.left()))
            best = node;
    }
    return best ? secondsOf(best->name) : -1;
}

void NoteFlowTest::readActOnAndDeleteNotes()
{
    QProcessEnvironment env = HostUnderTest::environment(m_walk.devserver.origin());
    // The player's diagnostic lines, for failure messages.
    env.insert(u"QT_LOGGING_RULES"_s, u"app.sound.debug=true"_s);
    QVERIFY2(m_walk.startAtNotes(env), qPrintable(m_walk.describe()));

    // Record a note.
    QVERIFY2(m_walk.recordNote(), qPrintable(m_walk.describe()));
    QVERIFY2(waitUntil([&] { return m_walk.rowTitles().size() == 1; }, SystemWalk::NoteTimeout),
             qPrintable(m_walk.host.describe()));

    // Open it and rename it.
    QVERIFY2(m_walk.openNote(0), qPrintable(m_walk.describe()));
    QVERIFY2(m_walk.host.press(u"Title"_s), qPrintable(m_walk.host.describe()));
    QVERIFY(X11Driver::key(u"ctrl+a"_s));
    QVERIFY(typeText(u"Errands for Friday"_s));
    QVERIFY2(m_walk.host.press(u"Save Title"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return !m_walk.host.findNode(u"Save Title"_s); }, kStepTimeout),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.notifications.waitNotified(u"Note Updated"_s), qPrintable(m_walk.notifications.told()));
    shot(u"flow-note-screen"_s);

    // Play it: skip, 1.5X, drag along the track, stop.
    QVERIFY2(m_walk.host.press(u"Play"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Playback speed 1.0X"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return playerSeconds(true) >= 12; }, kStepTimeout),
             qPrintable(m_walk.host.describe()));
    const int total = playerSeconds(true);
    QVERIFY2(m_walk.host.press(u"Playback speed 1.0X"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Playback speed 1.5X"_s), qPrintable(m_walk.host.describe()));
    const int beforeSkip = playerSeconds(false);
    QVERIFY2(m_walk.host.press(u"Forward 10 seconds"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return playerSeconds(false) >= beforeSkip + 10; }, kStepTimeout),
             qPrintable(m_walk.host.describe()));
    shot(u"flow-full-player"_s);
    QVERIFY2(m_walk.host.press(u"Back 10 seconds"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return playerSeconds(false) < total / 2; }, kStepTimeout),
             qPrintable(m_walk.host.describe()));
    // Drag from the start of the track to three quarters of it.
    const auto track = m_walk.host.findNode(u"Playback position"_s);
    QVERIFY(track);
    const QRect line = track->extents;
    QVERIFY(runTool(u"xdotool"_s, {u"mousemove"_s, QString::number(line.left() + 2),
                                   QString::number(line.center().y()), u"mousedown"_s, u"1"_s, u"mousemove"_s,
                                   QString::number(line.center().x()), QString::number(line.center().y()),
                                   u"mousemove"_s, QString::number(line.left() + line.width() * 3 / 4),
                                   QString::number(line.center().y()), u"mouseup"_s, u"1"_s})
                .ok());
    QVERIFY2(waitUntil([&] { return playerSeconds(false) >= total * 3 / 4 - 1; }, kStepTimeout),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.press(u"Close player"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return !m_walk.host.findNode(u"Playback position"_s); }, kStepTimeout),
             qPrintable(m_walk.host.describe()));

    // Run it through a checklist format, twice: each result arrives as a new note on top.
    for (int run = 1; run <= 2; ++run) {
        if (m_walk.host.screens().constLast() != u"NoteDetailScreen"_s) {
            QVERIFY(waitUntil([&] { return m_walk.rowTitles().size() == run; }, SystemWalk::NoteTimeout));
            QVERIFY2(m_walk.openNote(run - 1), qPrintable(m_walk.describe()));
        }
        QVERIFY2(m_walk.chooseFormat(u"to-do"_s), qPrintable(m_walk.describe()));
        QVERIFY2(m_walk.host.waitForNode(u"To-Do List"_s), qPrintable(m_walk.host.describe()));
        if (run == 1)
            shot(u"flow-picker"_s);
        // The picker keeps the last choice: pressing it again would take it back.
        if (run == 1)
            QVERIFY2(m_walk.host.press(u"To-Do List"_s), qPrintable(m_walk.host.describe()));
        QVERIFY2(m_walk.generate(), qPrintable(m_walk.describe()));
    }
    if (m_walk.host.screens().constLast() == u"NoteDetailScreen"_s)
        QVERIFY2(m_walk.backToNotes(), qPrintable(m_walk.describe()));
    QVERIFY2(waitUntil([&] { return m_walk.rowTitles().size() == 3; }, SystemWalk::NoteTimeout),
             qPrintable(m_walk.rowTitles().join(u", "_s) + m_walk.host.describe()));
    QStringList titles = m_walk.rowTitles();
    QCOMPARE(titles.last(), u"Errands for Friday"_s);
    shot(u"flow-list"_s);

    // Delete the newest from the list's menu.
    QVERIFY2(X11Driver::click(rowActions(m_walk.host).first().extents.center()),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Summarize"_s), qPrintable(m_walk.host.describe()));
    // A note with a summary has no Play.
    QVERIFY(!m_walk.host.findNode(u"Play"_s));
    shot(u"flow-actions-menu"_s);
    QVERIFY2(m_walk.host.press(u"Delete"_s, {}, HostUnderTest::Topmost), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Delete Note?"_s), qPrintable(m_walk.host.describe()));
    shot(u"flow-delete-from-list"_s);
    QVERIFY2(m_walk.host.press(u"Yes, Delete"_s), qPrintable(m_walk.host.describe()));
    // The accessibility tree may show a removed row for a moment.
    QVERIFY2(waitUntil([&] { return m_walk.rowTitles() == titles.mid(1); }, kStepTimeout),
             qPrintable([&]() -> QString {
                 QStringList rows;
                 for (const AccessibleNode &node : rowActions(m_walk.host))
                     rows << u"%1,%2 %3"_s.arg(node.extents.x()).arg(node.extents.y()).arg(node.path);
                 return rows.join(u" | "_s) + u" / "_s + m_walk.rowTitles().join(u", "_s);
             }()));
    shot(u"flow-after-list-delete"_s);

    // Delete the next from its own screen.
    QVERIFY2(m_walk.openNote(0), qPrintable(m_walk.describe()));
    const qsizetype before = m_walk.host.screens().size();
    QVERIFY2(m_walk.host.press(u"Delete"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Delete Note"_s), qPrintable(m_walk.host.describe()));
    shot(u"flow-delete-from-screen"_s);
    QVERIFY2(m_walk.host.press(u"Yes, Delete"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForScreen(u"MainHomeScreen"_s, before), qPrintable(m_walk.host.describe()));
    QVERIFY2(
        waitUntil([&] { return m_walk.rowTitles() == QStringList{u"Errands for Friday"_s}; }, kStepTimeout),
        qPrintable(m_walk.rowTitles().join(u", "_s) + m_walk.host.describe()));
    m_walk.host.stop();

    // A restart finds the list as it was left.
    QVERIFY2(m_walk.startAtNotes(env), qPrintable(m_walk.describe()));
    QVERIFY2(
        waitUntil([&] { return m_walk.rowTitles() == QStringList{u"Errands for Friday"_s}; }, kStepTimeout),
        qPrintable(m_walk.rowTitles().join(u", "_s) + m_walk.host.describe()));

    // Play from the menu of a note without summary: the small player shows under its row.
    QVERIFY(X11Driver::click(rowActions(m_walk.host).first().extents.center()));
    QVERIFY2(m_walk.host.press(u"Play"_s, {}, HostUnderTest::Topmost), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Close player"_s), qPrintable(m_walk.host.describe()));
    QTest::qWait(1500);
    shot(u"flow-inline-player"_s);
    QVERIFY2(m_walk.host.press(u"Close player"_s), qPrintable(m_walk.host.describe()));
    m_walk.host.stop();
}

QTEST_MAIN(NoteFlowTest)
#include "tst_note_flow.moc"
