// The host program driven from outside, as a user would: started as a process, its window found,
// closed, activated and typed into through the window manager (openbox under Xvfb). Which screen
// shows is read from the program's "Screen shown:" log lines.
//
// Run inside scripts/with-testenv.sh (X server, window manager, D-Bus session, keyring).

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <optional>
#include <vector>

#include "host_under_test.h"
#include "preference_store.h"
#include "recording_notification_server.h"
#include "secure_store.h"
#include "test_devserver.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::waitUntil;
using voxaly::test::X11Driver;
using WindowId = X11Driver::WindowId;

namespace {
const QString kTitle = HostUnderTest::windowTitle();
const QString kTokenKey = u"userToken"_s;
// Generous: two cores are shared with the rest of the suite.
constexpr int kStartTimeout = 60000;
constexpr int kStepTimeout = 20000;

/// One run of the host program with its standard error collected line by line.
class HostProcess
{
public:
    explicit HostProcess(const QProcessEnvironment &env)
    {
        m_process.setProcessEnvironment(env);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this] {
            m_err += m_process.readAllStandardError();
            int nl;
            while ((nl = m_err.indexOf('\n')) >= 0) {
                m_lines << QString::fromUtf8(m_err.left(nl));
                m_err.remove(0, nl + 1);
            }
        });
    }
    ~HostProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool start(const QStringList &arguments = {})
    {
        m_process.start(HostUnderTest::program(), arguments);
        return m_process.waitForStarted(kStepTimeout);
    }

    QProcess &process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    const QStringList &lines() const { return m_lines; }

    /// The screens reported so far, in order ("dialog" for a dialog on top).
    QStringList screens() const
    {
        static const QRegularExpression re(u"Screen shown: (\\S+)"_s);
        QStringList shown;
        for (const QString &line : m_lines) {
            if (const auto m = re.match(line); m.hasMatch())
                shown << m.captured(1);
        }
        return shown;
    }

    /// Waits until a screen is reported after the first @p seen reports; returns it or nothing.
    std::optional<QString> waitForScreenAfter(qsizetype seen, int timeoutMs = kStepTimeout)
    {
        if (!waitUntil([&] { return screens().size() > seen || !running(); }, timeoutMs) ||
            screens().size() <= seen)
            return std::nullopt;
        return screens().at(seen);
    }

    /// Waits for the one window with the product title and for it to be on screen.
    std::optional<WindowId> waitForWindow()
    {
        QList<WindowId> ids;
        const bool found = waitUntil(
            [&] {
                ids = X11Driver::windowsOf(pid(), kTitle);
                return !running() || (ids.size() == 1 && X11Driver::isViewable(ids.constFirst()));
            },
            kStartTimeout);
        if (!found || ids.size() != 1)
            return std::nullopt;
        return ids.constFirst();
    }

    QString log() const { return m_lines.join(u'\n'); }

private:
    QProcess m_process;
    QByteArray m_err;
    QStringList m_lines;
};

bool sameColor(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

/// Centre of the pixels of @p color in @p area of @p image, or nothing when there are too few to be text.
std::optional<QPoint> centreOf(const QImage &image, QRgb color, QRect area = {})
{
    area = area.isNull() ? image.rect() : area.intersected(image.rect());
    qint64 sx = 0;
    qint64 sy = 0;
    qint64 n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (sameColor(image.pixel(x, y), color, 12)) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    }
    if (n < 20)
        return std::nullopt;
    return QPoint(int(sx / n), int(sy / n));
}
} // namespace

class TestAppWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void windowIsSizedAndCentred();
    void firstScreen_data();
    void firstScreen();
    void closeButtonMinimisesAndActivationShows();
    void exitQuestion_data();
    void exitQuestion();
    void secondStartHandsOver();
    void commandLine_data();
    void commandLine();
    void refusedAddressIsShownAtStart();

private:
    QProcessEnvironment hostEnvironment() const;
    QString signIn();
    void storeToken(const QString &where, const QString &token);
    std::unique_ptr<HostProcess> startHost(const QStringList &arguments = {});

    QTemporaryDir m_dir;
    TestDevserver m_devserver;
    // The desktop's notification server while the host runs: without an owner the bus would
    // start one of its own, which would keep the name from the tests after this one.
    RecordingNotificationServer m_notifications;
};

void TestAppWindow::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs the desktop of scripts/with-testenv.sh");
    const QStringList missing = X11Driver::missingTools();
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing tools: "_s + missing.join(u", "_s)));
    QVERIFY(QFileInfo::exists(HostUnderTest::program()));
    QVERIFY(m_dir.isValid());
    QVERIFY(m_notifications.start());

    // The same names as the host program, so that both open the same preference database.
    QCoreApplication::setApplicationName(u"voxaly-desktop-companion"_s);
    QCoreApplication::setOrganizationName(u"Voxaly"_s);

    // A development service of our own: stored tokens are real sign-ins.
    QVERIFY(m_devserver.start());
}

void TestAppWindow::cleanupTestCase()
{
    voxaly::PreferenceStore::remove(kTokenKey);
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QCoro::waitFor(voxaly::SecureStore::remove(kTokenKey));
}

void TestAppWindow::init()
{
    // Every case starts signed out.
    voxaly::PreferenceStore::remove(kTokenKey);
    QCoro::waitFor(voxaly::SecureStore::remove(kTokenKey));
    QVERIFY(!QCoro::waitFor(voxaly::SecureStore::read(kTokenKey)).value.has_value());
}

QProcessEnvironment TestAppWindow::hostEnvironment() const
{
    // The program as it starts for a user without a screen reader.
    QProcessEnvironment env = HostUnderTest::environment(m_devserver.origin());
    env.remove(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s);
    // The single-instance socket lives in the temporary folder: keep it to this test.
    env.insert(u"TMPDIR"_s, m_dir.path());
    return env;
}

QString TestAppWindow::signIn()
{
    return m_devserver.signIn(u"Tess Tester"_s, u"tess@example.com"_s);
}

void TestAppWindow::storeToken(const QString &where, const QString &token)
{
    if (where == u"secure store"_s)
        QVERIFY(QCoro::waitFor(voxaly::SecureStore::write(kTokenKey, token)));
    else if (where == u"preferences"_s)
        QVERIFY(voxaly::PreferenceStore::setString(kTokenKey, token));
}

std::unique_ptr<HostProcess> TestAppWindow::startHost(const QStringList &arguments)
{
    auto host = std::make_unique<HostProcess>(hostEnvironment());
    if (!host->start(arguments))
        return nullptr;
    return host;
}

void TestAppWindow::windowIsSizedAndCentred()
{
    auto host = startHost();
    QVERIFY(host);
    const auto window = host->waitForWindow();
    QVERIFY2(window, qPrintable(host->log()));

    const QRect screen = X11Driver::screenGeometry();
    QCOMPARE(screen.size(), QSize(1280, 800));
    // The size settles once the window manager has framed the window.
    QVERIFY(waitUntil([&] { return X11Driver::geometry(*window).size() == QSize(400, 560); }));
    const QRect client = X11Driver::geometry(*window);
    QCOMPARE(client.size(), QSize(400, 560));

    // Centred: the client or its frame, whichever the window manager placed, within the frame's size.
    const QList<int> frame = X11Driver::frameExtents(*window);
    const QPoint expected((screen.width() - 400) / 2, (screen.height() - 560) / 2);
    QVERIFY2(qAbs(client.x() - expected.x()) <= frame[0] + frame[1] + 1,
             qPrintable(u"x %1, expected about %2"_s.arg(client.x()).arg(expected.x())));
    QVERIFY2(qAbs(client.y() - expected.y()) <= frame[2] + frame[3] + 1,
             qPrintable(u"y %1, expected about %2"_s.arg(client.y()).arg(expected.y())));
    QVERIFY(!X11Driver::isMinimized(*window));
    QVERIFY(waitUntil([&] { return X11Driver::activeWindow() == *window; }));
}

void TestAppWindow::firstScreen_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("screen");

    QTest::newRow("no token") << u"nowhere"_s << false << u"OnboardingScreen"_s;
    QTest::newRow("token") << u"secure store"_s << true << u"MainHomeScreen"_s;
    QTest::newRow("empty token") << u"secure store"_s << false << u"OnboardingScreen"_s;
    QTest::newRow("token of an earlier installation") << u"preferences"_s << true << u"MainHomeScreen"_s;
    QTest::newRow("empty token of an earlier installation")
        << u"preferences"_s << false << u"OnboardingScreen"_s;
}

void TestAppWindow::firstScreen()
{
    QFETCH(QString, where);
    QFETCH(bool, signedIn);
    QFETCH(QString, screen);

    const QString token = signedIn ? signIn() : QString();
    QVERIFY(!signedIn || !token.isEmpty());
    storeToken(where, token);

    auto host = startHost();
    QVERIFY(host);
    const auto first = host->waitForScreenAfter(0, kStartTimeout);
    QVERIFY2(first, qPrintable(host->log()));
    QCOMPARE(*first, screen);
    QVERIFY(host->waitForWindow());
    QVERIFY(host->running());

    if (where == u"preferences"_s) {
        // The earlier installation's clear-text entry is gone, its token kept in the secure store.
        QVERIFY(waitUntil([] { return !voxaly::PreferenceStore::contains(kTokenKey); }));
        if (signedIn)
            QCOMPARE(QCoro::waitFor(voxaly::SecureStore::read(kTokenKey)).value,
                     std::optional<QString>(token));
    }
    for (const QString &line : host->lines())
        QVERIFY2(signedIn == false || !line.contains(token), "the token must never be logged");
}

void TestAppWindow::closeButtonMinimisesAndActivationShows()
{
    auto host = startHost();
    QVERIFY(host);
    const auto window = host->waitForWindow();
    QVERIFY2(window, qPrintable(host->log()));

    QVERIFY(X11Driver::requestClose(*window));
    QVERIFY2(waitUntil([&] { return X11Driver::isMinimized(*window); }), qPrintable(host->log()));
    // Minimised, not closed: the process and its one window stay.
    QTest::qWait(1000);
    QVERIFY(host->running());
    QCOMPARE(X11Driver::windowsOf(host->pid(), kTitle), QList<WindowId>{*window});
    QVERIFY(X11Driver::isMinimized(*window));

    QVERIFY(X11Driver::activate(*window));
    QVERIFY2(waitUntil([&] {
                 return !X11Driver::isMinimized(*window) && X11Driver::isViewable(*window) &&
                        X11Driver::activeWindow() == *window;
             }),
             qPrintable(host->log()));
    QCOMPARE(X11Driver::geometry(*window).size(), QSize(400, 560));

    // A second close minimises again.
    QVERIFY(X11Driver::requestClose(*window));
    QVERIFY(waitUntil([&] { return X11Driver::isMinimized(*window); }));
    QVERIFY(host->running());
}

void TestAppWindow::exitQuestion_data()
{
    QTest::addColumn<bool>("cancelByClick");
    QTest::newRow("dismissed with Escape") << false;
    QTest::newRow("dismissed with the cancel button") << true;
}

void TestAppWindow::exitQuestion()
{
    QFETCH(bool, cancelByClick);

    storeToken(u"secure store"_s, signIn());
    auto host = startHost();
    QVERIFY(host);
    QCOMPARE(host->waitForScreenAfter(0, kStartTimeout), std::optional<QString>(u"MainHomeScreen"_s));
    const auto window = host->waitForWindow();
    QVERIFY(window);
    QVERIFY(X11Driver::activate(*window));
    QVERIFY(waitUntil([&] { return X11Driver::activeWindow() == *window; }));

    // Escape is the back request; on the notes section of the first page it asks before exiting.
    // The first key may arrive before the screen has taken its place: ask again until it answers.
    const auto askToExit = [&]() -> bool {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const qsizetype seen = host->screens().size();
            if (!X11Driver::key(u"Escape"_s))
                return false;
            if (const auto shown = host->waitForScreenAfter(seen, 5000))
                return *shown == u"dialog"_s;
        }
        return false;
    };
    // The dialog is drawn once its cancel link (the accent colour) appears in the window.
    const QRgb teal = qRgb(0x0D, 0x94, 0x88);
    const auto cancelLink = [&]() -> std::optional<QPoint> {
        std::optional<QPoint> at;
        waitUntil([&] { return (at = centreOf(X11Driver::grab(*window), teal)).has_value(); });
        return at;
    };

    const bool asked = askToExit();
    QVERIFY2(asked, qPrintable(host->log()));
    const auto link = cancelLink();
    QVERIFY2(link, "the exit question is not drawn");
    qsizetype seen = host->screens().size();
    if (cancelByClick)
        QVERIFY(X11Driver::click(X11Driver::geometry(*window).topLeft() + *link));
    else
        QVERIFY(X11Driver::key(u"Escape"_s));
    QCOMPARE(host->waitForScreenAfter(seen), std::optional<QString>(u"MainHomeScreen"_s));
    const QRect linkArea(*link - QPoint(80, 20), QSize(160, 40));
    QVERIFY2(waitUntil([&] { return !centreOf(X11Driver::grab(*window), teal, linkArea); }),
             "the dialog stays drawn");
    QVERIFY(host->running());
    QVERIFY(X11Driver::isViewable(*window));

    // Asked again and confirmed (the confirm button has the focus): the program ends normally.
    QVERIFY2(askToExit(), qPrintable(host->log()));
    QVERIFY(cancelLink());
    QVERIFY(X11Driver::key(u"Return"_s));
    QVERIFY2(host->process().waitForFinished(kStepTimeout), qPrintable(host->log()));
    QCOMPARE(host->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(host->process().exitCode(), 0);
}

void TestAppWindow::secondStartHandsOver()
{
    auto first = startHost();
    QVERIFY(first);
    const auto window = first->waitForWindow();
    QVERIFY2(window, qPrintable(first->log()));
    QVERIFY(X11Driver::requestClose(*window));
    QVERIFY(waitUntil([&] { return X11Driver::isMinimized(*window); }));

    auto second = startHost();
    QVERIFY(second);
    QVERIFY(second->process().waitForFinished(kStepTimeout));
    QCOMPARE(second->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->process().exitCode(), 0);
    QVERIFY(second->screens().isEmpty());

    // The running instance keeps going and brings its window forward.
    QVERIFY(first->running());
    QVERIFY2(waitUntil([&] { return !X11Driver::isMinimized(*window) && X11Driver::isViewable(*window); }),
             qPrintable(first->log()));
    QCOMPARE(X11Driver::windowsOf(first->pid(), kTitle).size(), 1);
}

void TestAppWindow::commandLine_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("version") << u"--version"_s << u"^voxaly-desktop-companion \\d+\\.\\d+"_s;
    QTest::newRow("help") << u"--help"_s << u"Usage: .*voxaly-desktop-companion[\\s\\S]*--api-base-url"_s;
}

void TestAppWindow::commandLine()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);

    // Also while an instance runs: the options answer without handing over.
    auto running = startHost();
    QVERIFY(running);
    QVERIFY(running->waitForWindow());

    const HostUnderTest::SecondRun answered =
        HostUnderTest::runSecond(hostEnvironment(), {option}, kStepTimeout);
    QVERIFY(answered.ended);
    QCOMPARE(answered.status, 0);
    QVERIFY2(QRegularExpression(expected).match(answered.out).hasMatch(), qPrintable(answered.out));
    QVERIFY(running->running());
}

void TestAppWindow::refusedAddressIsShownAtStart()
{
    QProcessEnvironment env = hostEnvironment();
    env.insert(u"VOXALY_API_BASE_URL"_s, u"http://voxaly.example/v1/"_s);
    HostProcess host(env);
    QVERIFY(host.start());
    // The first page, then the question about the address stays on top of it.
    QVERIFY2(host.waitForScreenAfter(1, kStartTimeout), qPrintable(host.log()));
    QVERIFY2(
        waitUntil([&] { return !host.screens().isEmpty() && host.screens().constLast() == u"dialog"_s; }),
        qPrintable(host.log()));
    const QRegularExpression refused(
        u"Ignoring apiBaseUrl http://voxaly.example/v1/ from the variable VOXALY_API_BASE_URL"_s);
    qsizetype told = 0;
    for (const QString &line : host.log().split(u'\n'))
        told += refused.match(line).hasMatch() ? 1 : 0;
    QCOMPARE(told, 1);
}

QTEST_GUILESS_MAIN(TestAppWindow)
#include "tst_app_window.moc"
