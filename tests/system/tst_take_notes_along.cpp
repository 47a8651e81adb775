// Taking notes along as a user does, against the development service: record two notes, export
// them all to a folder and back them up through the file dialogs of Settings, delete every note
// and the recordings, restore and find both notes with their audio kept on this computer,
// restore again and still find two, then play one.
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
    /// The rows the list shows now.
    int rows() const
    {
        const auto list = m_walk.host.findNode(u"Notes"_s, u"list"_s);
        const auto all = rowActions(m_walk.host);
        return int(std::count_if(all.begin(), all.end(), [&](const voxaly::test::AccessibleNode &node) {
            return list && list->extents.contains(node.extents);
        }));
    }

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
    // A press can land while a dialog is still closing, or on a notice over the section tabs:
    // pressed again until Settings shows.
    const bool inSettings = waitUntil(
        [&] {
            if (m_walk.host.findNode(u"Logout"_s, u"push button"_s))
                return true;
            m_walk.host.activate(u"Settings"_s, u"page tab"_s);
            return m_walk.host.waitForNode(u"Logout"_s, u"push button"_s, false, 2000).has_value();
        },
        kStepTimeout);
    if (!inSettings)
        return false;
    // The rows lie below the fold: scrolled up above the section tabs, and still, first.
    std::optional<QRect> last;
    const bool shown = waitUntil(
        [&] {
            const auto button = m_walk.host.findNode(row, u"push button"_s);
            const auto tabs = m_walk.host.findNode(u"Settings"_s, u"page tab"_s);
            const auto frame = m_walk.host.findNode(u"Voxaly Desktop Companion"_s, u"frame"_s);
            const bool still = button && last == button->extents;
            last = button ? std::optional(button->extents) : std::nullopt;
            // Below the app bar and above the section tabs.
            const int top = frame ? frame->extents.top() + 60 : 0;
            if (button && tabs && button->extents.top() > top &&
                button->extents.bottom() < tabs->extents.top())
                return still;
            if (frame && tabs) {
                const bool above = button && button->extents.top() <= top;
                X11Driver::scroll(QPoint(frame->extents.center().x(), tabs->extents.top() - 60),
                                  above ? -1 : 2);
            }
            return false;
        },
        kStepTimeout);
    const qint64 pid = m_walk.host.processId();
    const QList<X11Driver::WindowId> before = X11Driver::visibleWindowsOf(pid);
    if (!shown || !m_walk.host.press(row, u"push button"_s)) {
        qWarning() << "the row" << row << "could not be pressed";
        return false;
    }
    // The dialog is a new window of the program, typed into once it has the focus.
    X11Driver::WindowId dialog = 0;
    const auto dialogActive = [&] {
        dialog = X11Driver::activeWindow();
        return dialog != 0 && !before.contains(dialog) && X11Driver::visibleWindowsOf(pid).contains(dialog);
    };
    if (!waitUntil(dialogActive, kStepTimeout)) {
        qWarning() << "no dialog has the focus after" << row;
        return false;
    }
    shot(u"take-along-dialog"_s);
    if (!X11Driver::key(u"ctrl+a"_s) || !typeText(path))
        return false;
    const auto closed = [&] { return !X11Driver::visibleWindowsOf(pid).contains(dialog); };
    // A first Return may only close the name completion's list.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!X11Driver::key(u"Return"_s))
            return false;
        if (waitUntil(closed, 3000))
            return true;
    }
    shot(u"take-along-dialog-left-open"_s);
    return false;
}

bool TakeNotesAlongTest::toNotes()
{
    // Settings' own Back: a notice may lie over the section tabs.
    return m_walk.host.press(u"Back"_s, u"push button"_s) && voxaly::test::waitForRowsAtRest(m_walk.host);
}

bool TakeNotesAlongTest::deleteTopNote()
{
    const int before = rows();
    // A row of the screen left behind can linger in the tree below the list: the top row is
    // the first whose menu button lies inside the list.
    std::optional<voxaly::test::AccessibleNode> menu;
    const bool found = waitUntil(
        [&] {
            const auto list = m_walk.host.findNode(u"Notes"_s, u"list"_s);
            for (const auto &node : rowActions(m_walk.host))
                if (list && list->extents.contains(node.extents)) {
                    menu = node;
                    return true;
                }
            return false;
        },
        kStepTimeout);
    return before > 0 && found && X11Driver::click(menu->extents.center()) &&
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
    shot(u"take-along-before-delete"_s);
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

    // Again: nothing doubles.
    QVERIFY2(chooseInSettings(u"Restore…"_s, archive), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"0 notes restored, 0 updated"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(toNotes(), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return rows() == 2; }, kStepTimeout), qPrintable(m_walk.host.describe()));
    QCOMPARE(rows(), 2);

    // The audio plays: the player reaches a length and a position past zero.
    QVERIFY2(m_walk.openNote(0), qPrintable(m_walk.describe()));
    QVERIFY2(m_walk.host.press(u"Play"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Pause"_s), qPrintable(m_walk.host.describe()));
    // The position, the left of the two time labels under the track, moves past zero.
    const QRegularExpression label(u"^(\\d\\d):(\\d\\d)$"_s);
    const auto position = [&]() -> int {
        const auto track = m_walk.host.findNode(u"Playback position"_s);
        std::optional<voxaly::test::AccessibleNode> left;
        for (const auto &node : m_walk.host.showingNodes()) {
            if (!track || !label.match(node.name).hasMatch() || node.extents.top() < track->extents.top())
                continue;
            if (!left || node.extents.left() < left->extents.left())
                left = node;
        }
        if (!left)
            return -1;
        const auto match = label.match(left->name);
        return match.captured(1).toInt() * 60 + match.captured(2).toInt();
    };
    QVERIFY2(waitUntil([&] { return position() >= 1; }, kStepTimeout), qPrintable(m_walk.host.describe()));
    shot(u"take-along-playing"_s);
    QVERIFY2(m_walk.host.press(u"Pause"_s), qPrintable(m_walk.host.describe()));
}

QTEST_MAIN(TakeNotesAlongTest)
#include "tst_take_notes_along.moc"
