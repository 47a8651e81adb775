// A Wayland session as most people run one: the program a native client of GNOME's compositor,
// its system-wide shortcuts handed out by the real desktop portal (with the test's shortcuts
// backend behind it, as a desktop's own would be). A signed-in user records with one portal
// shortcut and stops with another, turns text selected in another program into a checklist,
// and no notice says anything cannot be done; without a
// shortcuts portal, exactly one notice says so, whatever the recorder does after.
//
// Run inside scripts/with-testenv.sh with VOXALY_TESTENV_WAYLAND=1.

#include <QCoroTask>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QJsonDocument>
#include <QJsonObject>

#include "default_shortcuts.h"
#include "host_under_test.h"
#include "preference_store.h"
#include "recording_notification_server.h"
#include "secure_store.h"
#include "shortcut_controller.h"
#include "shortcut_model.h"
#include "system_steps.h"
#include "system_walk.h"
#include "test_devserver.h"
#include "test_shortcuts_portal.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::shot;
using voxaly::test::SystemWalk;
using voxaly::test::waitUntil;

namespace {
constexpr int kStepTimeout = HostUnderTest::StepTimeout;
}

class WaylandSessionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void recordAndStopWithPortalShortcuts();
    void selectedTextBecomesAChecklist();
    void withoutAShortcutsPortalOneNoticeSaysSo();

private:
    QProcessEnvironment wayland() const;
    int notices(const QString &title) const { return m_walk.notifications.count(title); }
    bool waitNotified(const QString &title, int timeout = kStepTimeout) const
    {
        return m_walk.notifications.waitNotified(title, {}, timeout);
    }

    QTemporaryDir m_dir;
    SystemWalk m_walk;
};

void WaylandSessionTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the Wayland session of scripts/with-testenv.sh (VOXALY_TESTENV_WAYLAND=1)");
    const QString missing = m_walk.prepare({u"espeak-ng"_s, u"paplay"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    QVERIFY(QFile::exists(u"/usr/libexec/xdg-desktop-portal"_s));
    QVERIFY(m_dir.isValid());
    const QString userId = m_walk.devserver.storeSignedInUser(u"Wanda Wayland"_s, u"wanda@example.test"_s);
    QVERIFY(!userId.isEmpty());
    // Summary slot 3 turns text into a checklist.
    const QJsonObject todo = m_walk.devserver.formatTitled(voxaly::test::storedToken(), u"To-Do List"_s);
    QVERIFY(!todo.isEmpty());
    QList<voxaly::ShortcutModel> bindings = voxaly::DefaultShortcuts::bindings(u"linux"_s);
    bindings[5] = voxaly::test::withFormat(bindings.at(5), todo); // record, stop, summary 0, 1, 2, 3
    QCOMPARE(bindings.at(5).id, u"summary3"_s);
    QVERIFY(voxaly::test::storeShortcuts(userId, bindings));
    QVERIFY(m_walk.makeSpeech(u"Remember to water the plants on Friday"_s));
}

void WaylandSessionTest::cleanup()
{
    m_walk.host.stop();
}

QProcessEnvironment WaylandSessionTest::wayland() const
{
    QProcessEnvironment env = HostUnderTest::environment(m_walk.devserver.origin());
    env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    env.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    // The session's X server is XWayland, as on a GNOME desktop.
    env.insert(u"DISPLAY"_s, qEnvironmentVariable("VOXALY_TESTENV_XWAYLAND_DISPLAY"));
    env.insert(u"XAUTHORITY"_s, qEnvironmentVariable("VOXALY_TESTENV_XWAYLAND_AUTHORITY"));
    return env;
}

void WaylandSessionTest::recordAndStopWithPortalShortcuts()
{
    TestShortcutsPortal portal;
    QVERIFY(portal.start());
    QVERIFY2(portal.startPortal(m_dir.filePath(u"portals"_s)), qPrintable(portal.portalOutput()));
    m_walk.notifications.calls.clear();

    QVERIFY2(m_walk.startAtNotes(wayland()), qPrintable(m_walk.describe()));
    QVERIFY2(m_walk.host.log().contains("platform: wayland") || !m_walk.host.log().contains("platform: xcb"),
             m_walk.host.log().constData());

    // The user's twelve shortcuts reach the desktop with what they do and the keys asked for.
    QVERIFY2(waitUntil(
                 [&] {
                     for (const auto &bind : portal.binds) {
                         for (const auto &s : bind.shortcuts) {
                             if (s.id == u"summary9"_s)
                                 return true;
                         }
                     }
                     return false;
                 },
                 kStepTimeout),
             m_walk.host.log().constData());
    QMap<QString, QString> asked;
    for (const auto &s : portal.binds.last().shortcuts)
        asked.insert(s.id, s.properties.value(u"preferred_trigger"_s).toString());
    QCOMPARE(asked.value(u"record"_s), u"CTRL+ALT+LOGO+r"_s);
    QCOMPARE(asked.value(u"stop"_s), u"CTRL+ALT+LOGO+s"_s);
    QCOMPARE(asked.value(u"summary3"_s), u"CTRL+ALT+LOGO+3"_s);
    shot(u"wayland-session"_s);

    // The shortcuts screen shows the keys as the desktop reported them.
    QVERIFY2(m_walk.host.activate(u"Settings"_s, u"page tab"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.activate(u"Shortcuts"_s, u"push button"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForScreen(u"ShortcutsScreen"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil(
                 [&] {
                     const QList<voxaly::test::AccessibleNode> nodes = m_walk.host.showingNodes();
                     return std::any_of(nodes.cbegin(), nodes.cend(), [](const auto &node) {
                         return node.name.contains(u"Ctrl+Alt+Super+R"_s);
                     });
                 },
                 kStepTimeout),
             qPrintable(m_walk.host.describe()));
    shot(u"wayland-shortcuts-portal-triggers"_s);
    QVERIFY2(m_walk.host.activate(u"Back"_s, u"push button"_s), qPrintable(m_walk.host.describe()));

    // Pressed as the desktop reports a press: the notices name the keys in the desktop's words.
    const qsizetype before = m_walk.host.screens().size();
    portal.press(u"record"_s);
    QVERIFY2(waitNotified(u"Recording Started"_s), qPrintable(m_walk.notifications.told()));
    QVERIFY2(m_walk.host.waitForScreen(u"RecorderScreen"_s, before), qPrintable(m_walk.host.describe()));
    QVERIFY(m_walk.speak());
    shot(u"wayland-recording"_s);
    const qsizetype bindsWhileRecording = portal.binds.size();
    portal.press(u"stop"_s);
    QVERIFY(waitNotified(u"Recording Stopped"_s));
    QVERIFY2(waitNotified(u"Transcription Complete"_s, 120000), qPrintable(m_walk.host.describe()));
    // Each recorder change registers everything again; the desktop is asked nothing more.
    QCOMPARE(portal.binds.size(), bindsWhileRecording);
    QCOMPARE(notices(u"Shortcuts Unavailable"_s), 0);
    QCOMPARE(notices(u"Shortcut Registration Error"_s), 0);
    bool named = false;
    for (const auto &call : m_walk.notifications.calls)
        named = named || call.body.contains(u"Ctrl+Alt+Super+S"_s);
    QVERIFY2(named, qPrintable(m_walk.notifications.told()));
    portal.stop();
}

// Text selected in another Wayland program, while that program has the focus: the portal's
// press reaches the app in the background, which reads the selection all the same.
void WaylandSessionTest::selectedTextBecomesAChecklist()
{
    TestShortcutsPortal portal;
    QVERIFY(portal.start());
    QVERIFY2(portal.startPortal(m_dir.filePath(u"portals"_s)), qPrintable(portal.portalOutput()));
    QVERIFY2(m_walk.startAtNotes(wayland()), qPrintable(m_walk.describe()));
    QVERIFY2(waitUntil([&] { return !portal.binds.isEmpty(); }, kStepTimeout), m_walk.host.log().constData());

    const QString text = u"Buy milk. Call the plumber. Book the dentist."_s;
    // wl-copy sets the selection as a program of its own, with the keyboard focus for it.
    QProcess select;
    select.start(u"wl-copy"_s, {u"--primary"_s, text});
    QVERIFY(waitUntil([&] { return select.state() == QProcess::NotRunning; }, kStepTimeout));
    QCOMPARE(select.exitCode(), 0);
    m_walk.devserver.clearRequests();
    m_walk.notifications.calls.clear();
    portal.press(u"summary3"_s);
    QVERIFY2(
        waitUntil([&] { return notices(u"Summary in progress"_s) > 0 || notices(u"No Text Selected"_s) > 0; },
                  kStepTimeout),
        qPrintable(m_walk.notifications.told() + u'\n' + m_walk.host.describe()));
    QCOMPARE(notices(u"No Text Selected"_s), 0);
    const QJsonObject sent = m_walk.devserver.lastRequestTo(u"/v1/transcript/extension/format"_s);
    QCOMPARE(sent.value(u"json"_s).toObject().value(u"text"_s).toString(), text);

    QString copied;
    QVERIFY2(waitUntil(
                 [&] {
                     QProcess paste;
                     paste.start(u"wl-paste"_s, {u"--no-newline"_s});
                     waitUntil([&] { return paste.state() == QProcess::NotRunning; }, 10000);
                     copied = QString::fromUtf8(paste.readAllStandardOutput());
                     return copied.contains(u"- [ ] "_s);
                 },
                 kStepTimeout),
             qPrintable(copied));
    QVERIFY(copied.contains(u"plumber"_s, Qt::CaseInsensitive));
    QCOMPARE(notices(u"Shortcuts Unavailable"_s), 0);
    shot(u"wayland-checklist"_s);
    portal.stop();
}

void WaylandSessionTest::withoutAShortcutsPortalOneNoticeSaysSo()
{
    m_walk.notifications.calls.clear();
    QVERIFY2(m_walk.startAtNotes(wayland()), qPrintable(m_walk.describe()));
    QVERIFY2(waitNotified(u"Shortcuts Unavailable"_s), qPrintable(m_walk.notifications.told()));
    const auto told = std::find_if(m_walk.notifications.calls.cbegin(), m_walk.notifications.calls.cend(),
                                   [](const auto &c) { return c.summary == u"Shortcuts Unavailable"_s; });
    QVERIFY(told->body.contains(u"--record"_s));

    // What still works: the remote control. Each recorder change runs another registration pass.
    const auto remote = [&](const QString &command) -> QString {
        const HostUnderTest::SecondRun run = HostUnderTest::runSecond(wayland(), {command});
        return run.out + u'\n' + run.err;
    };
    const QString started = remote(u"--record"_s);
    QVERIFY2(waitNotified(u"Recording Started"_s),
             qPrintable(started + u'\n' + m_walk.notifications.told() + u'\n' + m_walk.host.describe()));
    const QString stopped = remote(u"--stop"_s);
    QVERIFY2(waitNotified(u"Recording Stopped"_s), qPrintable(stopped));
    QTest::qWait(2000);
    QCOMPARE(notices(u"Shortcuts Unavailable"_s), 1);
    QCOMPARE(notices(u"Shortcut Registration Error"_s), 0);
    shot(u"wayland-without-shortcuts"_s);
}

QTEST_MAIN(WaylandSessionTest)
#include "tst_wayland_session.moc"
