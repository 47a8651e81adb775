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
#include "test_devserver.h"
#include "test_shortcuts_portal.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::runTool;
using voxaly::test::shot;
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
    int notices(const QString &title) const;
    bool waitNotified(const QString &title, int timeout = kStepTimeout) const;
    QStringList describeNotices() const;

    QTemporaryDir m_dir;
    TestDevserver m_devserver;
    HostUnderTest m_host;
    RecordingNotificationServer m_notifications;
    QString m_speech;
};

void WaylandSessionTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the Wayland session of scripts/with-testenv.sh (VOXALY_TESTENV_WAYLAND=1)");
    const QString missing = m_host.missingPrerequisites({u"espeak-ng"_s, u"paplay"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    QVERIFY(QFile::exists(u"/usr/libexec/xdg-desktop-portal"_s));
    QVERIFY(m_dir.isValid());
    QVERIFY(m_notifications.start());
    QVERIFY(m_devserver.start());
    const QString userId = m_devserver.storeSignedInUser(u"Wanda Wayland"_s, u"wanda@example.test"_s);
    QVERIFY(!userId.isEmpty());
    // Summary slot 3 turns text into a checklist.
    const QString token = QCoro::waitFor(voxaly::SecureStore::read(u"userToken"_s)).value.value_or(QString());
    const QJsonObject todo = m_devserver.formatTitled(token, u"To-Do List"_s);
    QVERIFY(!todo.isEmpty());
    QList<voxaly::ShortcutModel> bindings = voxaly::DefaultShortcuts::bindings(u"linux"_s);
    bindings[5] = voxaly::test::withFormat(bindings.at(5), todo); // record, stop, summary 0, 1, 2, 3
    QCOMPARE(bindings.at(5).id, u"summary3"_s);
    QVERIFY(voxaly::test::storeShortcuts(userId, bindings));
    m_speech = m_dir.filePath(u"speech.wav"_s);
    QCOMPARE(QProcess::execute(u"espeak-ng"_s, {u"-v"_s, u"en-us"_s, u"-s"_s, u"130"_s, u"-w"_s, m_speech,
                                                u"Remember to water the plants on Friday"_s}),
             0);
}

void WaylandSessionTest::cleanup()
{
    m_host.stop();
}

QProcessEnvironment WaylandSessionTest::wayland() const
{
    QProcessEnvironment env = HostUnderTest::environment(m_devserver.origin());
    env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    env.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    // The session's X server is XWayland, as on a GNOME desktop.
    env.insert(u"DISPLAY"_s, qEnvironmentVariable("VOXALY_TESTENV_XWAYLAND_DISPLAY"));
    env.insert(u"XAUTHORITY"_s, qEnvironmentVariable("VOXALY_TESTENV_XWAYLAND_AUTHORITY"));
    return env;
}

int WaylandSessionTest::notices(const QString &title) const
{
    int count = 0;
    for (const auto &call : m_notifications.calls)
        count += call.summary == title ? 1 : 0;
    return count;
}

bool WaylandSessionTest::waitNotified(const QString &title, int timeout) const
{
    return waitUntil([&] { return notices(title) > 0; }, timeout);
}

QStringList WaylandSessionTest::describeNotices() const
{
    QStringList all;
    for (const auto &call : m_notifications.calls)
        all << call.summary + u" / "_s + call.body;
    return all;
}

void WaylandSessionTest::recordAndStopWithPortalShortcuts()
{
    TestShortcutsPortal portal;
    QVERIFY(portal.start());
    QVERIFY2(portal.startPortal(m_dir.filePath(u"portals"_s)), qPrintable(portal.portalOutput()));
    m_notifications.calls.clear();

    QVERIFY2(m_host.start(wayland()), m_host.log().constData());
    QVERIFY2(m_host.waitForScreen(u"MainHomeScreen"_s), m_host.log().constData());
    QVERIFY2(m_host.log().contains("platform: wayland") || !m_host.log().contains("platform: xcb"),
             m_host.log().constData());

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
             m_host.log().constData());
    QMap<QString, QString> asked;
    for (const auto &s : portal.binds.last().shortcuts)
        asked.insert(s.id, s.properties.value(u"preferred_trigger"_s).toString());
    QCOMPARE(asked.value(u"record"_s), u"CTRL+ALT+LOGO+r"_s);
    QCOMPARE(asked.value(u"stop"_s), u"CTRL+ALT+LOGO+s"_s);
    QCOMPARE(asked.value(u"summary3"_s), u"CTRL+ALT+LOGO+3"_s);
    shot(u"wayland-session"_s);

    // The shortcuts screen shows the keys as the desktop reported them.
    QVERIFY2(m_host.activate(u"Settings"_s, u"page tab"_s), qPrintable(m_host.describe()));
    QVERIFY2(m_host.activate(u"Shortcuts"_s, u"push button"_s), qPrintable(m_host.describe()));
    QVERIFY2(m_host.waitForScreen(u"ShortcutsScreen"_s), qPrintable(m_host.describe()));
    QVERIFY2(waitUntil(
                 [&] {
                     const QList<voxaly::test::AccessibleNode> nodes = m_host.showingNodes();
                     return std::any_of(nodes.cbegin(), nodes.cend(), [](const auto &node) {
                         return node.name.contains(u"Ctrl+Alt+Super+R"_s);
                     });
                 },
                 kStepTimeout),
             qPrintable(m_host.describe()));
    shot(u"wayland-shortcuts-portal-triggers"_s);
    QVERIFY2(m_host.activate(u"Back"_s, u"push button"_s), qPrintable(m_host.describe()));

    // Pressed as the desktop reports a press: the notices name the keys in the desktop's words.
    const qsizetype before = m_host.screens().size();
    portal.press(u"record"_s);
    QVERIFY2(waitNotified(u"Recording Started"_s), qPrintable(describeNotices().join(u'\n')));
    QVERIFY2(m_host.waitForScreen(u"RecorderScreen"_s, before), qPrintable(m_host.describe()));
    QVERIFY(runTool(u"paplay"_s, {m_speech}, 30000).ok());
    shot(u"wayland-recording"_s);
    const qsizetype bindsWhileRecording = portal.binds.size();
    portal.press(u"stop"_s);
    QVERIFY(waitNotified(u"Recording Stopped"_s));
    QVERIFY2(waitNotified(u"Transcription Complete"_s, 120000), qPrintable(m_host.describe()));
    // Each recorder change registers everything again; the desktop is asked nothing more.
    QCOMPARE(portal.binds.size(), bindsWhileRecording);
    QCOMPARE(notices(u"Shortcuts Unavailable"_s), 0);
    QCOMPARE(notices(u"Shortcut Registration Error"_s), 0);
    bool named = false;
    for (const auto &call : m_notifications.calls)
        named = named || call.body.contains(u"Ctrl+Alt+Super+S"_s);
    QVERIFY2(named, qPrintable(describeNotices().join(u'\n')));
    portal.stop();
}

// Text selected in another Wayland program, while that program has the focus: the portal's
// press reaches the app in the background, which reads the selection all the same.
void WaylandSessionTest::selectedTextBecomesAChecklist()
{
    TestShortcutsPortal portal;
    QVERIFY(portal.start());
    QVERIFY2(portal.startPortal(m_dir.filePath(u"portals"_s)), qPrintable(portal.portalOutput()));
    QVERIFY2(m_host.start(wayland()), m_host.log().constData());
    QVERIFY2(m_host.waitForScreen(u"MainHomeScreen"_s), m_host.log().constData());
    QVERIFY2(waitUntil([&] { return !portal.binds.isEmpty(); }, kStepTimeout), m_host.log().constData());

    const QString text = u"Buy milk. Call the plumber. Book the dentist."_s;
    // wl-copy sets the selection as a program of its own, with the keyboard focus for it.
    QProcess select;
    select.start(u"wl-copy"_s, {u"--primary"_s, text});
    QVERIFY(waitUntil([&] { return select.state() == QProcess::NotRunning; }, kStepTimeout));
    QCOMPARE(select.exitCode(), 0);
    m_devserver.clearRequests();
    m_notifications.calls.clear();
    portal.press(u"summary3"_s);
    QVERIFY2(
        waitUntil([&] { return notices(u"Summary in progress"_s) > 0 || notices(u"No Text Selected"_s) > 0; },
                  kStepTimeout),
        qPrintable(describeNotices().join(u'\n') + u'\n' + m_host.describe()));
    QCOMPARE(notices(u"No Text Selected"_s), 0);
    const QJsonObject sent = m_devserver.lastRequestTo(u"/v1/transcript/extension/format"_s);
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
    m_notifications.calls.clear();
    QVERIFY2(m_host.start(wayland()), m_host.log().constData());
    QVERIFY2(m_host.waitForScreen(u"MainHomeScreen"_s), m_host.log().constData());
    QVERIFY2(waitNotified(u"Shortcuts Unavailable"_s), qPrintable(describeNotices().join(u'\n')));
    const auto told = std::find_if(m_notifications.calls.cbegin(), m_notifications.calls.cend(),
                                   [](const auto &c) { return c.summary == u"Shortcuts Unavailable"_s; });
    QVERIFY(told->body.contains(u"--record"_s));

    // What still works: the remote control. Each recorder change runs another registration pass.
    // Waited for with the event loop running: the test's notification server must answer the
    // program meanwhile.
    const auto remote = [&](const QString &command) {
        QProcess process;
        process.setProcessEnvironment(wayland());
        process.start(HostUnderTest::program(), {command});
        waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000);
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
    };
    const QString started = remote(u"--record"_s);
    QVERIFY2(waitNotified(u"Recording Started"_s),
             qPrintable(started + u'\n' + describeNotices().join(u'\n') + u'\n' + m_host.describe()));
    const QString stopped = remote(u"--stop"_s);
    QVERIFY2(waitNotified(u"Recording Stopped"_s), qPrintable(stopped));
    QTest::qWait(2000);
    QCOMPARE(notices(u"Shortcuts Unavailable"_s), 1);
    QCOMPARE(notices(u"Shortcut Registration Error"_s), 0);
    shot(u"wayland-without-shortcuts"_s);
}

QTEST_MAIN(WaylandSessionTest)
#include "tst_wayland_session.moc"
