// The tray as a user meets the running program on the test desktop's tray (trayer): the icon
// shows once the signed-in home screen is up, a press on it opens the menu, and Quit, chosen
// with the keyboard, ends the program with status 0 and takes the icon away. The icons come
// from the program itself: nothing of it lands in the shared temporary folder, then or after.
//
// Run inside scripts/with-testenv.sh (X server with a tray, D-Bus session, keyring).

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "host_under_test.h"
#include "recording_notification_server.h"
#include "system_steps.h"
#include "system_walk.h"
#include "test_devserver.h"
#include "tray_panel.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::shot;
using voxaly::test::SystemWalk;
using voxaly::test::trayPanel;
using voxaly::test::waitUntil;
using voxaly::test::X11Driver;

namespace {
constexpr int kStepTimeout = HostUnderTest::StepTimeout;

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TrayQuitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_walk.host.stop(); }
    void quitFromTheTrayMenu();

private:
    SystemWalk m_walk;
    QTemporaryDir m_temp; // the program's temporary folder, watched for files it leaves
};

void TrayQuitTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop())
        QSKIP(why);
    const QString missing = m_walk.prepare({u"trayer"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    QVERIFY(trayPanel());
    QVERIFY(!m_walk.devserver.storeSignedInUser(u"Quentin Quit"_s, u"quentin@example.test"_s).isEmpty());
}

void TrayQuitTest::quitFromTheTrayMenu()
{
    QVERIFY(m_temp.isValid());
    QProcessEnvironment env = HostUnderTest::environment(m_walk.devserver.origin());
    env.insert(u"TMPDIR"_s, m_temp.path());
    QVERIFY2(m_walk.startAtNotes(env), qPrintable(m_walk.describe()));

    // The icon joins the tray once the home screen has refreshed.
    std::optional<QRect> panel;
    QVERIFY2(waitUntil(
                 [&] {
                     panel = trayPanel();
                     return panel && panel->width() >= 16;
                 },
                 kStepTimeout),
             m_walk.host.log().constData());
    QCOMPARE(entriesOf(m_temp.path()), QStringList());
    const qsizetype shown = X11Driver::visibleWindowsOf(m_walk.host.processId()).size();
    QVERIFY(X11Driver::click(panel->center()));
    // The menu is one more window of the program.
    QVERIFY2(waitUntil([&] { return X11Driver::visibleWindowsOf(m_walk.host.processId()).size() > shown; },
                       kStepTimeout),
             m_walk.host.log().constData());
    shot(u"tray_quit_menu_open"_s);

    // The menu has the keyboard: Up wraps to its last entry, Quit.
    QVERIFY(X11Driver::key(u"Up"_s));
    QVERIFY(X11Driver::key(u"Return"_s));

    const std::optional<int> status = m_walk.host.waitForExit();
    QVERIFY2(status.has_value(), m_walk.host.log().constData());
    QCOMPARE(*status, 0);
    // The icon left the tray with the program.
    QVERIFY(waitUntil([&] { return trayPanel() && trayPanel()->width() < 16; }, kStepTimeout));
    QCOMPARE(entriesOf(m_temp.path()), QStringList());
}

QTEST_MAIN(TrayQuitTest)
#include "tst_tray_quit.moc"
