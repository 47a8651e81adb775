// The global shortcuts and the remote control as a user meets them: a signed-in user records
// with Super+Alt+R / Super+Alt+S from wherever the focus is, turns text selected in another
// window (a Qt field, or a terminal with a program running in it) into a checklist with
// Super+Alt+3, and drives the running instance from a terminal with --record, --stop, --show
// and --quit, and starts and stops from the tray menu. What the remote control answers has
// happened by then: a recording it says started is on disk, one it says stopped is over, so
// that the next --record starts anew; a start refused (no microphone, no recordings folder) is
// answered as such. A --record sent the moment a new instance listens, before what it starts
// after its first frame is up, is served like any other.
//
// Run inside scripts/with-testenv.sh (X server, D-Bus session, keyring, PulseAudio).

#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <optional>

#include "host_under_test.h"
#include "preference_store.h"
#include "recorder_controller.h"
#include "recording_notification_server.h"
#include "secure_store.h"
#include "shortcut_controller.h"
#include "shortcut_model.h"
#include "system_steps.h"
#include "system_walk.h"
#include "test_devserver.h"
#include "tray_panel.h"
#include "watched_terminal.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::runTool;
using voxaly::test::shot;
using voxaly::test::SystemWalk;
using voxaly::test::trayPanel;
using voxaly::test::waitUntil;
using voxaly::test::X11Driver;

namespace {
constexpr int kStepTimeout = HostUnderTest::StepTimeout;

void press(const QString &keys)
{
    runTool(u"xdotool"_s, {u"key"_s, keys});
}

/// Keeps the keys down for a while, as a person's fingers do; X repeats them meanwhile.
void hold(const QString &keys, const QString &seconds = u"0.4"_s)
{
    runTool(u"xdotool"_s, {u"keydown"_s, keys, u"sleep"_s, seconds, u"keyup"_s, keys}, 30000);
}

// The recordings on disk, newest first.
QFileInfoList recordingFiles()
{
    return QDir(voxaly::RecorderController::recordingsFolder())
        .entryInfoList({u"*.m4a"_s}, QDir::Files, QDir::Time);
}

enum class Refusal { NoRecordingsFolder, NoMicrophone };

using Outcome = HostUnderTest::SecondRun;
} // namespace

Q_DECLARE_METATYPE(Refusal)

class GlobalShortcutsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void recordPauseResumeStopByKeys();
    void selectedTextBecomesAChecklist();
    void terminalSelectionBecomesAChecklist();
    void trayStartsAndStops();
    void remoteControl();
    void remoteControlSignedOut();
    void remoteRecordRightAfterStart();
    void remoteRecordRefused_data();
    void remoteRecordRefused();
    void quitFromTheCommandLine();

private:
    Outcome remote(const QStringList &arguments);
    bool notified(const QString &title, const QString &body = {}) const
    {
        return m_walk.notifications.notified(title, body);
    }
    bool waitNotified(const QString &title, const QString &body = {}, int timeout = kStepTimeout) const
    {
        return m_walk.notifications.waitNotified(title, body, timeout);
    }
    /// Whether the stop key, pressed until it answers, says that nothing is being recorded:
    /// the shortcuts are in force.
    bool shortcutsAnswer() const
    {
        return waitUntil(
            [&] {
                press(u"super+alt+s"_s);
                return waitNotified(u"No Active Recording"_s, u"Press Super + Alt + R to Start Recording"_s,
                                    1000);
            },
            kStepTimeout);
    }
    /// Holds the checklist slot's keys over the selection until the service has been sent it;
    /// what it was sent and, once it holds a checklist, what the clipboard holds.
    void summariseSelection(QJsonObject &sent, QString &copied);
    /// Opens the tray menu and chooses its first item that can be chosen (start or stop).
    bool chooseFirstTrayItem();

    SystemWalk m_walk;
    QString m_token;
};

void GlobalShortcutsTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop(SystemWalk::Sound))
        QSKIP(why);
    const QString missing = m_walk.prepare({u"espeak-ng"_s, u"paplay"_s, u"pactl"_s, u"xdotool"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));

    // A user signed in earlier, who gave summary slot 3 the checklist format. The bindings were
    // stored under the earlier Super+Alt defaults, and stay the user's.
    const QString userId = m_walk.devserver.storeSignedInUser(u"Kim Keys"_s, u"kim@example.test"_s);
    QVERIFY(!userId.isEmpty());
    m_token = voxaly::test::storedToken();
    QVERIFY(!m_token.isEmpty());
    const QJsonObject todo = m_walk.devserver.formatTitled(m_token, u"To-Do List"_s);
    QVERIFY(!todo.isEmpty());
    const QList<voxaly::HotKeyModifier> superAlt{voxaly::HotKeyModifier::Meta, voxaly::HotKeyModifier::Alt};
    QList<voxaly::ShortcutModel> bindings{
        voxaly::ShortcutModel{u"record"_s, u"Record"_s, 'r', superAlt, std::nullopt, false},
        voxaly::ShortcutModel{u"stop"_s, u"Stop Recording"_s, 's', superAlt, std::nullopt, false}};
    for (int n = 0; n <= 9; ++n) {
        const voxaly::ShortcutModel slot{
            u"summary"_s + QString::number(n), {}, '0' + n, superAlt, std::nullopt, true};
        bindings << (n == 3 ? voxaly::test::withFormat(slot, todo) : slot);
    }
    QVERIFY(voxaly::test::storeShortcuts(userId, bindings));

    QVERIFY(m_walk.makeSpeech(u"Remember to water the plants on Friday"_s));

    QVERIFY2(m_walk.startAtNotes(HostUnderTest::environment(m_walk.devserver.origin())),
             qPrintable(m_walk.describe()));
    QVERIFY2(shortcutsAnswer(), m_walk.host.log().constData());
}

void GlobalShortcutsTest::cleanupTestCase()
{
    m_walk.host.stop();
}

Outcome GlobalShortcutsTest::remote(const QStringList &arguments)
{
    return HostUnderTest::runSecond(HostUnderTest::environment(m_walk.devserver.origin()), arguments);
}

void GlobalShortcutsTest::summariseSelection(QJsonObject &sent, QString &copied)
{
    m_walk.devserver.clearRequests();
    m_walk.notifications.calls.clear();
    hold(u"super+alt+3"_s);
    QVERIFY2(waitUntil([&] { return notified(u"Summary in progress"_s) || notified(u"No Text Selected"_s); },
                       kStepTimeout),
             qPrintable(m_walk.describe()));
    QVERIFY2(!notified(u"No Text Selected"_s), qPrintable(m_walk.describe()));
    sent = m_walk.devserver.lastRequestTo(u"/v1/transcript/extension/format"_s);
    QVERIFY2(waitUntil(
                 [&] {
                     copied = QGuiApplication::clipboard()->text();
                     return copied.contains(u"- [ ] "_s);
                 },
                 kStepTimeout),
             qPrintable(copied));
}

void GlobalShortcutsTest::recordPauseResumeStopByKeys()
{
    m_walk.notifications.calls.clear();
    const qsizetype before = m_walk.host.screens().size();
    // The keys are pressed over another application's window, which keeps the focus.
    QLineEdit other;
    other.setWindowTitle(u"Another application"_s);
    other.resize(500, 40);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other, 30000));
    press(u"super+alt+r"_s);
    // The notices name the keys this user stored.
    QVERIFY2(waitNotified(u"Recording Started"_s, u"To Stop Press - Super + Alt + S"_s),
             m_walk.host.log().constData());
    QVERIFY2(m_walk.host.waitForScreen(u"RecorderScreen"_s, before), qPrintable(m_walk.host.describe()));
    QVERIFY(m_walk.speak());
    shot(u"shortcuts-recording"_s);

    // Held for three seconds while X repeats it, the key pauses once and toggles nothing more.
    QVERIFY(runTool(u"xset"_s, {u"r"_s, u"on"_s}).ok());
    hold(u"super+alt+r"_s, u"3"_s);
    QVERIFY(waitNotified(u"Recording Paused"_s, u"To Resume Press - Super + Alt + R"_s));
    press(u"super+alt+r"_s);
    QVERIFY(waitNotified(u"Recording Resumed"_s));
    // X reports keys in order: whatever the held key did came before this resume.
    QStringList recording;
    for (const auto &call : m_walk.notifications.calls) {
        if (call.summary.startsWith(u"Recording"_s))
            recording << call.summary;
    }
    QCOMPARE(recording, (QStringList{u"Recording Started"_s, u"Recording Paused"_s, u"Recording Resumed"_s}));
    QVERIFY(m_walk.speak());

    press(u"super+alt+s"_s);
    QVERIFY(waitNotified(u"Recording Stopped"_s));
    QVERIFY2(waitNotified(u"Transcription Complete"_s, {}, 120000), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([] { return !QGuiApplication::clipboard()->text().isEmpty(); }, kStepTimeout),
             "the note's text never reached the clipboard");
}

void GlobalShortcutsTest::selectedTextBecomesAChecklist()
{
    // Text selected in another application's window, which has the focus.
    QLineEdit other;
    other.setWindowTitle(u"Another application"_s);
    other.setText(u"Buy milk. Call the plumber. Book the dentist."_s);
    other.resize(500, 40);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other, 30000));
    other.selectAll();

    QJsonObject sent;
    QString copied;
    summariseSelection(sent, copied);
    if (QTest::currentTestFailed())
        return;
    const QJsonObject body = sent.value(u"json"_s).toObject();
    QCOMPARE(body.value(u"text"_s).toString(), other.text());
    QCOMPARE(body.value(u"format"_s).toObject().value(u"title"_s).toString(), u"To-Do List"_s);
    QVERIFY(copied.contains(u"plumber"_s, Qt::CaseInsensitive));
    shot(u"shortcuts-checklist"_s);
}

void GlobalShortcutsTest::terminalSelectionBecomesAChecklist()
{
    // A line selected in a terminal whose program would stop at an interrupt.
    voxaly::test::WatchedTerminal terminal;
    const QString line = u"Buy bread. Call the electrician. Book the vet."_s;
    QVERIFY(terminal.start(line));
    QVERIFY(terminal.tripleClickFirstLine());
    QVERIFY(waitUntil(
        [&] { return QGuiApplication::clipboard()->text(QClipboard::Selection).trimmed() == line; }));

    QJsonObject sent;
    QString copied;
    summariseSelection(sent, copied);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sent.value(u"json"_s).toObject().value(u"text"_s).toString().trimmed(), line);
    QVERIFY(copied.contains(u"electrician"_s, Qt::CaseInsensitive));

    // The program ran on untouched: a line typed now reaches it after anything the shortcut sent.
    QVERIFY(terminal.typeLine(u"still here"_s));
    QVERIFY(waitUntil([&] { return terminal.record().contains(u"GOT still here"_s); }));
    QCOMPARE(terminal.record(), QStringList{u"GOT still here"_s});
    shot(u"shortcuts-terminal-checklist"_s);
}

bool GlobalShortcutsTest::chooseFirstTrayItem()
{
    const std::optional<QRect> panel = trayPanel();
    if (!panel || panel->width() < 16 || !X11Driver::click(panel->center()))
        return false;
    QTest::qWait(500); // the menu pops up and takes the keyboard
    shot(u"shortcuts-tray-menu"_s);
    // The status line cannot be chosen: Down lands on the start or stop item.
    return X11Driver::key(u"Down"_s) && X11Driver::key(u"Return"_s);
}

void GlobalShortcutsTest::trayStartsAndStops()
{
    QVERIFY2(waitUntil([] { return trayPanel() && trayPanel()->width() >= 16; }, kStepTimeout),
             "the icon never joined the tray");
    m_walk.notifications.calls.clear();
    QVERIFY(chooseFirstTrayItem());
    QVERIFY2(waitNotified(u"Recording Started"_s), m_walk.host.log().constData());
    QVERIFY(m_walk.speak());
    // The menu followed the recorder: its first item now stops.
    QVERIFY(chooseFirstTrayItem());
    QVERIFY2(waitNotified(u"Recording Stopped"_s), m_walk.host.log().constData());
    QVERIFY2(waitNotified(u"Transcription Complete"_s, {}, 120000), qPrintable(m_walk.host.describe()));
}

void GlobalShortcutsTest::remoteControl()
{
    m_walk.notifications.calls.clear();
    const QFileInfoList before = recordingFiles();
    // A slow notification server holds up the start (the recorder asks it first) and the stop
    // (told before the file is closed): an answer given ahead of either shows.
    m_walk.notifications.answerDelayMs = 1500;
    Outcome started = remote({u"--record"_s});
    QVERIFY2(started.status == 0, qPrintable(started.err));
    QCOMPARE(started.out, u"Recording started."_s);
    // Told once it is so: the recording is being written.
    const QFileInfoList during = recordingFiles();
    QCOMPARE(during.size(), before.size() + 1);
    QVERIFY(waitNotified(u"Recording Started"_s));
    QVERIFY(m_walk.speak());

    m_walk.notifications.answerDelayMs = 0;
    Outcome paused = remote({u"--record"_s});
    QCOMPARE(paused.out, u"Recording paused."_s);
    QVERIFY(waitNotified(u"Recording Paused"_s));

    // A slot without a format is refused with the reason, and the user is told too.
    Outcome unassigned = remote({u"--summary"_s, u"5"_s});
    QCOMPARE(unassigned.status, 1);
    QVERIFY2(unassigned.err.startsWith(u"No format is assigned to Super+Alt+5."_s),
             qPrintable(unassigned.err));
    QVERIFY(waitNotified(u"Shortcut Error"_s, u"No summary format assigned — Super+Alt+5"_s));

    m_walk.notifications.answerDelayMs = 1500;
    Outcome stopped = remote({u"--stop"_s});
    m_walk.notifications.answerDelayMs = 0;
    QCOMPARE(stopped.status, 0);
    QCOMPARE(stopped.out, u"Recording stopped; the note follows."_s);
    // Told once it is over: a record right after it starts a new recording, not a pause.
    Outcome next = remote({u"--record"_s});
    QVERIFY2(next.status == 0, qPrintable(next.err));
    QCOMPARE(next.out, u"Recording started."_s);
    QCOMPARE(recordingFiles().size(), during.size() + 1);
    QVERIFY(waitNotified(u"Recording Stopped"_s));
    QVERIFY2(waitNotified(u"Transcription Complete"_s, {}, 120000), qPrintable(m_walk.host.describe()));
    QVERIFY(m_walk.speak());
    Outcome nextStopped = remote({u"--stop"_s});
    QCOMPARE(nextStopped.status, 0);
    QVERIFY2(waitUntil(
                 [&] {
                     qsizetype complete = 0;
                     for (const auto &call : std::as_const(m_walk.notifications.calls))
                         complete += call.summary == u"Transcription Complete"_s;
                     return complete == 2;
                 },
                 120000),
             qPrintable(m_walk.host.describe()));

    Outcome nothing = remote({u"--stop"_s});
    QCOMPARE(nothing.status, 1);
    QCOMPARE(nothing.err, u"No recording is running."_s);

    Outcome shown = remote({u"--show"_s});
    QCOMPARE(shown.status, 0);
    QVERIFY(m_walk.host.isRunning());
}

void GlobalShortcutsTest::remoteControlSignedOut()
{
    QCOMPARE(QCoro::waitFor(voxaly::SecureStore::remove(u"userToken"_s)),
             voxaly::SecureStore::Removal::Removed);
    m_walk.notifications.calls.clear();
    Outcome refused = remote({u"--record"_s});
    QVERIFY(QCoro::waitFor(voxaly::SecureStore::write(u"userToken"_s, m_token)));
    QCOMPARE(refused.status, 1);
    QCOMPARE(refused.err, u"Not signed in: sign in to Voxaly Desktop Companion first."_s);
    QVERIFY(waitNotified(u"Authentication Error"_s, u"Session expired. Please log in again."_s));
    QVERIFY(!notified(u"Recording Started"_s));
}

void GlobalShortcutsTest::remoteRecordRefused_data()
{
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QString>("answer");
    // The microphone goes last: it does not come back in this session.
    QTest::newRow("recordings folder is a file")
        << Refusal::NoRecordingsFolder << u"Recording could not start: Could not create "_s;
    QTest::newRow("no microphone") << Refusal::NoMicrophone
                                   << u"Recording could not start: no microphone is available or allowed."_s;
}

void GlobalShortcutsTest::remoteRecordRefused()
{
    QFETCH(Refusal, refusal);
    QFETCH(QString, answer);
    const QString folder = voxaly::RecorderController::recordingsFolder();
    const QString aside = folder + u".aside"_s;
    if (refusal == Refusal::NoRecordingsFolder) {
        QVERIFY(QDir().rename(folder, aside));
        QFile blocking(folder);
        QVERIFY(blocking.open(QIODevice::WriteOnly));
    } else {
        // Every input the sound server had goes, as when the only microphone is unplugged.
        for (const QString &module :
             {u"module-loopback"_s, u"module-remap-source"_s, u"module-null-source"_s, u"module-null-sink"_s})
            QVERIFY(runTool(u"pactl"_s, {u"unload-module"_s, module}).ok());
    }
    m_walk.notifications.calls.clear();
    Outcome refused = remote({u"--record"_s});
    if (refusal == Refusal::NoRecordingsFolder) {
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(aside, folder));
    }
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.startsWith(answer), qPrintable(refused.err + u" / "_s + refused.out));
    QVERIFY(refused.out.isEmpty());
    QVERIFY(!notified(u"Recording Started"_s));
    if (refusal == Refusal::NoMicrophone) {
        // The user is asked to allow it, while the command line has its answer already.
        QVERIFY2(m_walk.host.waitForNode(u"Microphone Permission Required"_s),
                 qPrintable(m_walk.host.describe()));
    }
}

void GlobalShortcutsTest::remoteRecordRightAfterStart()
{
    m_walk.host.stop();
    const QFileInfoList before = recordingFiles();
    m_walk.notifications.calls.clear();
    QVERIFY(m_walk.host.launch(HostUnderTest::environment(m_walk.devserver.origin())));
    // Sent as soon as the new instance listens: its first frame, and the shortcuts and the
    // recorder that come up after it, may still be on their way.
    Outcome started;
    QVERIFY2(waitUntil(
                 [&] {
                     started = remote({u"--record"_s});
                     return !started.err.contains(u"is not running"_s);
                 },
                 kStepTimeout),
             qPrintable(started.err));
    QVERIFY2(started.status == 0, qPrintable(started.err + m_walk.host.describe()));
    QCOMPARE(started.out, u"Recording started."_s);
    QCOMPARE(recordingFiles().size(), before.size() + 1);
    QVERIFY(waitNotified(u"Recording Started"_s));
    QVERIFY(m_walk.host.waitForScreen(u"MainHomeScreen"_s));
    QVERIFY(m_walk.speak());
    Outcome stopped = remote({u"--stop"_s});
    QCOMPARE(stopped.status, 0);
    QCOMPARE(stopped.out, u"Recording stopped; the note follows."_s);
    QVERIFY2(waitNotified(u"Transcription Complete"_s, {}, 120000), qPrintable(m_walk.host.describe()));
    // And the shortcuts came up in this start too.
    QVERIFY2(shortcutsAnswer(), m_walk.host.log().constData());
    // The later steps read the window as a fully started one.
    m_walk.host.stop();
    QVERIFY2(m_walk.startAtNotes(HostUnderTest::environment(m_walk.devserver.origin())),
             qPrintable(m_walk.describe()));
}

void GlobalShortcutsTest::quitFromTheCommandLine()
{
    Outcome quitting = remote({u"--quit"_s});
    QCOMPARE(quitting.status, 0);
    QCOMPARE(quitting.out, u"Quitting."_s);
    QCOMPARE(m_walk.host.waitForExit(kStepTimeout), std::optional<int>(0));

    Outcome alone = remote({u"--record"_s});
    QCOMPARE(alone.status, 1);
    QCOMPARE(alone.err, u"Voxaly Desktop Companion is not running. Start it first, then try again."_s);
}

QTEST_MAIN(GlobalShortcutsTest)
#include "tst_global_shortcuts.moc"
