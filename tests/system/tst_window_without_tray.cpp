// The program on a desktop with no tray at all, as stock GNOME is: the window alone lets the
// user quit (the Quit row of Settings, Ctrl+Q), have the program start at login, and it opens
// where it was left.
//
// Run inside scripts/with-testenv.sh with VOXALY_TESTENV_TRAY=0 (tests/CMakeLists.txt does):
// an X server, window manager and D-Bus session with no tray host.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include "host_under_test.h"
#include "preference_store.h"
#include "recording_notification_server.h"
#include "system_steps.h"
#include "system_walk.h"
#include "test_devserver.h"
#include "tray_panel.h"
#include "window_geometry.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::PreferenceStore;
using voxaly::WindowGeometry;
using voxaly::test::AccessibleNode;
using voxaly::test::HostUnderTest;
using voxaly::test::runTool;
using voxaly::test::shot;
using voxaly::test::SystemWalk;
using voxaly::test::trayPanel;
using voxaly::test::waitUntil;
using voxaly::test::X11Driver;

namespace {
constexpr int kStepTimeout = HostUnderTest::StepTimeout;

QString autostartEntry()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/autostart/voxaly-desktop-companion.desktop"_s;
}

std::optional<QRect> storedGeometry()
{
    const std::optional<QString> stored = PreferenceStore::getString(WindowGeometry::kStoreKey);
    return stored ? WindowGeometry::decode(*stored) : std::nullopt;
}
} // namespace

class WindowWithoutTrayTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { m_walk.host.stop(); }

    void quitFromTheWindow_data();
    void quitFromTheWindow();
    void startAtLoginSwitch();
    void placeComesBackAfterRestart_data();
    void placeComesBackAfterRestart();
    void savedPlaceUsedOnlyWhenItFits_data();
    void savedPlaceUsedOnlyWhenItFits();

private:
    bool startSignedIn();
    bool openSettings();
    /// Scrolls the screen until the node named @p name lies wholly inside the window, at rest.
    std::optional<AccessibleNode> bringIntoView(const QString &name);
    bool quit();

    SystemWalk m_walk;
};

void WindowWithoutTrayTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop())
        QSKIP(why);
    const QString missing = m_walk.prepare({u"desktop-file-validate"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    // What this test is about: nothing here can show a tray icon.
    QVERIFY2(!trayPanel(), "the test desktop has a tray; run with VOXALY_TESTENV_TRAY=0");
    QVERIFY(!m_walk.devserver.storeSignedInUser(u"Nora Notray"_s, u"nora@example.test"_s).isEmpty());
}

void WindowWithoutTrayTest::init()
{
    QFile::remove(autostartEntry());
    PreferenceStore::remove(WindowGeometry::kStoreKey);
}

bool WindowWithoutTrayTest::startSignedIn()
{
    return m_walk.startAtNotes(HostUnderTest::environment(m_walk.devserver.origin()));
}

bool WindowWithoutTrayTest::openSettings()
{
    // The top of the screen: its last rows may lie below the view until it is scrolled.
    return m_walk.host.press(u"Settings"_s, u"page tab"_s) &&
           m_walk.host.waitForNode(u"Profile Settings"_s, u"push button"_s).has_value();
}

std::optional<AccessibleNode> WindowWithoutTrayTest::bringIntoView(const QString &name)
{
    const std::optional<X11Driver::WindowId> id = m_walk.host.window();
    if (!id)
        return std::nullopt;
    QRect view = X11Driver::geometry(*id);
    // The section tabs lie over the bottom of the screen's scrolling content.
    if (const auto tabs = m_walk.host.findNode(u"Settings"_s, u"page tab"_s))
        view.setBottom(tabs->extents.top() - 1);
    std::optional<AccessibleNode> node;
    std::optional<QRect> last;
    const bool inView = waitUntil(
        [&] {
            node = m_walk.host.findNode(name);
            const bool still = node && last == node->extents;
            last = node ? std::optional<QRect>(node->extents) : std::nullopt;
            if (node && view.contains(node->extents))
                return still;
            // Not there yet: below the view, or not laid out as showing at all.
            X11Driver::scroll(view.center(),
                              !node || node->extents.center().y() > view.center().y() ? 3 : -3);
            return false;
        },
        kStepTimeout);
    return inView ? node : std::nullopt;
}

bool WindowWithoutTrayTest::quit()
{
    const std::optional<X11Driver::WindowId> id = m_walk.host.window();
    return id && X11Driver::activate(*id) && waitUntil([&] { return X11Driver::activeWindow() == *id; }) &&
           X11Driver::key(u"ctrl+q"_s) && m_walk.host.waitForExit() == std::optional<int>(0);
}

void WindowWithoutTrayTest::quitFromTheWindow_data()
{
    QTest::addColumn<bool>("inSettings");
    QTest::addColumn<bool>("overDialog");
    QTest::addColumn<bool>("byKeys");
    QTest::newRow("the Quit row of Settings") << true << false << false;
    QTest::newRow("Ctrl+Q on the notes") << false << false << true;
    QTest::newRow("Ctrl+Q in Settings") << true << false << true;
    QTest::newRow("Ctrl+Q over a dialog") << false << true << true;
}

void WindowWithoutTrayTest::quitFromTheWindow()
{
    QFETCH(bool, inSettings);
    QFETCH(bool, overDialog);
    QFETCH(bool, byKeys);

    QVERIFY2(startSignedIn(), qPrintable(m_walk.host.describe()));
    if (inSettings)
        QVERIFY2(openSettings(), qPrintable(m_walk.host.describe()));
    if (byKeys) {
        const std::optional<X11Driver::WindowId> id = m_walk.host.window();
        QVERIFY(id);
        QVERIFY(X11Driver::activate(*id));
        QVERIFY(waitUntil([&] { return X11Driver::activeWindow() == *id; }));
        if (overDialog) {
            // Escape on the notes asks whether to exit; the first key may come before the
            // screen has taken its place, so it is pressed until the question shows.
            QVERIFY2(waitUntil(
                         [&] {
                             if (m_walk.host.screens().value(m_walk.host.screens().size() - 1) == u"dialog"_s)
                                 return true;
                             X11Driver::key(u"Escape"_s);
                             return false;
                         },
                         kStepTimeout),
                     qPrintable(m_walk.host.describe()));
            QVERIFY2(m_walk.host.waitForNode(u"Are you sure you want to exit the app?"_s),
                     qPrintable(m_walk.host.describe()));
        }
        QVERIFY(X11Driver::key(u"ctrl+q"_s));
    } else {
        const std::optional<AccessibleNode> row = bringIntoView(u"Quit"_s);
        QVERIFY2(row, qPrintable(m_walk.host.describe()));
        QCOMPARE(row->role, u"push button"_s);
        shot(u"window_without_tray_quit_row"_s);
        QVERIFY(X11Driver::click(row->extents.center()));
    }

    const std::optional<int> status = m_walk.host.waitForExit();
    QVERIFY2(status.has_value(), qPrintable(m_walk.host.describe()));
    QCOMPARE(*status, 0);
}

void WindowWithoutTrayTest::startAtLoginSwitch()
{
    const QString entry = autostartEntry();
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY2(startSignedIn(), qPrintable(m_walk.host.describe()));
    QVERIFY2(openSettings(), qPrintable(m_walk.host.describe()));
    std::optional<AccessibleNode> toggle = bringIntoView(u"Start at login"_s);
    QVERIFY2(toggle, qPrintable(m_walk.host.describe()));
    QVERIFY(!toggle->checked);

    // On: the entry appears, for this user only, and starts this very program.
    QVERIFY(X11Driver::click(toggle->extents.center()));
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(entry); }), qPrintable(m_walk.host.describe()));
    QVERIFY(waitUntil(
        [&] { return m_walk.host.findNode(u"Start at login"_s).value_or(AccessibleNode{}).checked; }));
    shot(u"window_without_tray_start_at_login_on"_s);
    // The owner's bits are also the user's; no one else's are set.
    QCOMPARE(QFileInfo(entry).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner);
    const auto valid = runTool(u"desktop-file-validate"_s, {entry});
    QVERIFY2(valid.ok(), valid.out.constData());
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString program = QFileInfo(HostUnderTest::program()).canonicalFilePath();
    QVERIFY2(file.readAll().split('\n').contains("Exec=\"" + program.toUtf8() + '"'), qPrintable(program));
    file.close();

    // The switch shows the file, also after a restart.
    QVERIFY(quit());
    QVERIFY2(startSignedIn(), qPrintable(m_walk.host.describe()));
    QVERIFY2(openSettings(), qPrintable(m_walk.host.describe()));
    toggle = bringIntoView(u"Start at login"_s);
    QVERIFY2(toggle, qPrintable(m_walk.host.describe()));
    QVERIFY(toggle->checked);

    // Off: the entry goes.
    QVERIFY(X11Driver::click(toggle->extents.center()));
    QVERIFY2(waitUntil([&] { return !QFileInfo::exists(entry); }), qPrintable(m_walk.host.describe()));
    QVERIFY(waitUntil(
        [&] { return !m_walk.host.findNode(u"Start at login"_s).value_or(AccessibleNode{}).checked; }));
}

void WindowWithoutTrayTest::placeComesBackAfterRestart_data()
{
    QTest::addColumn<bool>("killed");
    // Before the place has been written in passing: Quit writes it.
    QTest::newRow("quit right after the move") << false;
    // Nothing runs at the end: the place was written once the window came to rest.
    QTest::newRow("killed once at rest") << true;
}

void WindowWithoutTrayTest::placeComesBackAfterRestart()
{
    QFETCH(bool, killed);

    QVERIFY2(startSignedIn(), qPrintable(m_walk.host.describe()));
    std::optional<X11Driver::WindowId> id = m_walk.host.window();
    QVERIFY(id);
    const QRect wanted(96, 72, 520, 640);
    QVERIFY(X11Driver::place(*id, wanted));
    QRect left;
    QVERIFY2(waitUntil([&] {
                 left = X11Driver::geometry(*id);
                 // Where the window manager put it, give or take its frame.
                 return left.size() == wanted.size() &&
                        (left.topLeft() - wanted.topLeft()).manhattanLength() < 64;
             }),
             qPrintable(m_walk.host.describe()));
    if (killed) {
        QVERIFY2(waitUntil([&] { return storedGeometry() == left; }),
                 qPrintable(u"stored %1, window %2"_s.arg(
                     PreferenceStore::getString(WindowGeometry::kStoreKey).value_or(u"nothing"_s),
                     WindowGeometry::encode(left))));
        m_walk.host.kill();
    } else {
        QVERIFY(quit());
    }

    QVERIFY2(startSignedIn(), qPrintable(m_walk.host.describe()));
    id = m_walk.host.window();
    QVERIFY(id);
    QVERIFY2(waitUntil([&] { return X11Driver::geometry(*id) == left; }),
             qPrintable(WindowGeometry::encode(X11Driver::geometry(*id)) + u" instead of "_s +
                        WindowGeometry::encode(left)));
}

void WindowWithoutTrayTest::savedPlaceUsedOnlyWhenItFits_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("used");
    QTest::newRow("on the screen") << WindowGeometry::encode({200, 100, 480, 600}) << true;
    QTest::newRow("past the right edge") << WindowGeometry::encode({1000, 100, 480, 600}) << false;
    QTest::newRow("on a screen that is gone") << WindowGeometry::encode({1600, 100, 480, 600}) << false;
    QTest::newRow("taller than the screen") << WindowGeometry::encode({200, 0, 480, 900}) << false;
    QTest::newRow("not a place") << u"{\"x\":\"left\"}"_s << false;
}

void WindowWithoutTrayTest::savedPlaceUsedOnlyWhenItFits()
{
    QFETCH(QString, stored);
    QFETCH(bool, used);

    QVERIFY(PreferenceStore::setString(WindowGeometry::kStoreKey, stored));
    QVERIFY2(startSignedIn(), qPrintable(m_walk.host.describe()));
    const std::optional<X11Driver::WindowId> id = m_walk.host.window();
    QVERIFY(id);
    if (used) {
        const QRect expected = *WindowGeometry::decode(stored);
        QVERIFY2(waitUntil([&] { return X11Driver::geometry(*id) == expected; }),
                 qPrintable(WindowGeometry::encode(X11Driver::geometry(*id))));
        return;
    }
    // Otherwise the first start's place: the usual size, in the middle of the screen.
    QVERIFY(waitUntil([&] { return X11Driver::geometry(*id).size() == QSize(400, 560); }));
    const QRect client = X11Driver::geometry(*id);
    const QList<int> frame = X11Driver::frameExtents(*id);
    const QRect screen = X11Driver::screenGeometry();
    const QPoint middle((screen.width() - 400) / 2, (screen.height() - 560) / 2);
    QVERIFY2(qAbs(client.x() - middle.x()) <= frame[0] + frame[1] + 1,
             qPrintable(WindowGeometry::encode(client)));
    QVERIFY2(qAbs(client.y() - middle.y()) <= frame[2] + frame[3] + 1,
             qPrintable(WindowGeometry::encode(client)));
}

QTEST_MAIN(WindowWithoutTrayTest)
#include "tst_window_without_tray.moc"
