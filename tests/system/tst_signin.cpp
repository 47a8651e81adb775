// Sign-in, profile and sign-out as a user goes through them: the host program starts on the
// onboarding, the landing screen's button opens "the browser" (a stand-in registered as the
// desktop's web browser) which loads the sign-in page, signs in and hands the voxaly-desktop:
// callback to xdg-open; the desktop's scheme handler starts a second host process that
// forwards it to the first. The screens are read through the accessibility bus and clicked
// through the X server.
//
// Run inside scripts/with-testenv.sh (X server, window manager, D-Bus session, keyring).

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <optional>

#include "host_under_test.h"
#include "preference_store.h"
#include "recording_notification_server.h"
#include "secure_store.h"
#include "system_walk.h"
#include "test_devserver.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::AccessibleNode;
using voxaly::test::HostUnderTest;
using voxaly::test::runTool;
using voxaly::test::SystemWalk;
using voxaly::test::waitUntil;
using voxaly::test::X11Driver;

namespace {
const QString kTokenKey = u"userToken"_s;
constexpr int kStepTimeout = HostUnderTest::StepTimeout;

bool writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

std::optional<QString> readToken()
{
    return QCoro::waitFor(voxaly::SecureStore::read(kTokenKey)).value;
}
} // namespace

class SignInTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void signInProfileAndSignOut();
    void forgedCallbackIsRefused();
    void noteRecordedRightAfterSignInStaysWithItsAuthor();

private:
    QProcessEnvironment hostEnvironment() const;
    bool reachLandingPage();
    bool signInThroughTheBrowser(const QString &name, const QString &email);
    bool signOut();
    QString signInAt(const QString &page, const QString &name, const QString &email);

    QTemporaryDir m_dir;
    SystemWalk m_walk;
};

void SignInTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        qEnvironmentVariableIsEmpty("XDG_DATA_HOME") || qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
        QSKIP("needs the desktop of scripts/with-testenv.sh");
    const QString missing = m_walk.prepare({u"xdg-open"_s, u"xdg-mime"_s, u"curl"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    QVERIFY(m_dir.isValid());

    // The desktop of this test: a web browser stand-in and the application as the handler of
    // its own scheme, both the defaults of the test's XDG folders.
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s;
    QVERIFY(QDir().mkpath(applications));
    const QString browser = m_dir.filePath(u"browser.sh"_s);
    const QString callbackFile = m_dir.filePath(u"callback.txt"_s);
    const QString openedFile = m_dir.filePath(u"opened.txt"_s);
    const QString holdFile = m_dir.filePath(u"hold"_s);
    const QString userFile = m_dir.filePath(u"user.txt"_s);
    QVERIFY(writeFile(browser,
                      QByteArray(R"(#!/bin/sh
# Loads the sign-in page, signs a local user in and follows the redirect to the app's scheme.
url="$1"
case "$url" in *platform=desktop*) ;; *) exit 0 ;; esac
printf '%s' "$url" > ')") +
                          openedFile.toUtf8() + QByteArray(R"('
# A user who has not finished signing in yet.
[ -e ')") + holdFile.toUtf8() +
                          QByteArray(R"(' ] && exit 0
curl -sf -o /dev/null "$url" || exit 1
state=$(printf '%s' "$url" | sed -n 's/.*[?&]state=\([^&]*\).*/\1/p')
user=$(cat ')") + userFile.toUtf8() +
                          QByteArray(R"(' 2>/dev/null || printf 'name=sam%%20signer&email=sam@example.test')
location=$(curl -s -o /dev/null -w '%{redirect_url}' "${url%%\?*}login?$user&state=$state")
printf '%s' "$location" > ')") +
                          callbackFile.toUtf8() + QByteArray(R"('
exec xdg-open "$location"
)"),
                      true));
    QVERIFY(writeFile(applications + u"/voxaly-test-browser.desktop"_s,
                      "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" + browser.toUtf8() +
                          " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n"));
    QFile entry(QStringLiteral(VOXALY_SOURCE_DIR "/assets/voxaly-desktop-companion.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QByteArray handler = entry.readAll();
    handler.replace("Exec=voxaly-desktop-companion", QByteArray("Exec=" + HostUnderTest::program().toUtf8()));
    QVERIFY(writeFile(applications + u"/voxaly-desktop-companion.desktop"_s, handler));
    const QList<std::pair<QString, QString>> defaults = {
        {u"voxaly-test-browser.desktop"_s, u"x-scheme-handler/http"_s},
        {u"voxaly-desktop-companion.desktop"_s, u"x-scheme-handler/voxaly-desktop"_s},
    };
    for (const auto &[file, type] : defaults) {
        QVERIFY(runTool(u"xdg-mime"_s, {u"default"_s, file, type}).ok());
        QCOMPARE(QString::fromUtf8(runTool(u"xdg-mime"_s, {u"query"_s, u"default"_s, type}).out).trimmed(),
                 file);
    }
}

void SignInTest::cleanupTestCase()
{
    m_walk.host.stop();
}

QProcessEnvironment SignInTest::hostEnvironment() const
{
    QProcessEnvironment env = HostUnderTest::environment(m_walk.devserver.origin());
    env.insert(u"BROWSER"_s, m_dir.filePath(u"browser.sh"_s));
    return env;
}

void SignInTest::signInProfileAndSignOut()
{
    QCoro::waitFor(voxaly::SecureStore::remove(kTokenKey));
    QVERIFY2(m_walk.host.start(hostEnvironment()), m_walk.host.log().constData());

    // First start: the onboarding, three pages, then the landing screen.
    QVERIFY2(reachLandingPage(), qPrintable(m_walk.host.describe()));

    // Signing in through the browser ends on the home screen with the notes section.
    QVERIFY2(m_walk.host.pressFor(u"MainHomeScreen"_s, u"Login with Voxaly Account"_s, u"push button"_s),
             qPrintable(m_walk.host.describe()));
    QFile callback(m_dir.filePath(u"callback.txt"_s));
    QVERIFY(callback.open(QIODevice::ReadOnly));
    const QUrl address(QString::fromUtf8(callback.readAll()));
    QCOMPARE(address.scheme(), u"voxaly-desktop"_s);
    const QString token = QUrlQuery(address).queryItemValue(u"token"_s, QUrl::FullyDecoded);
    QVERIFY(!token.isEmpty());
    QVERIFY(waitUntil([&] { return readToken() == token; }, kStepTimeout));

    // The settings section shows who signed in, the name capitalised.
    QVERIFY2(m_walk.host.press(u"Settings"_s, u"page tab"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Sam Signer"_s).has_value(), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"sam@example.test"_s).has_value(), qPrintable(m_walk.host.describe()));

    // Sign-out asks first, then shows the landing screen and forgets the session.
    QVERIFY2(m_walk.host.press(u"Logout"_s, u"push button"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Are you sure you want to log out?"_s).has_value(),
             qPrintable(m_walk.host.describe()));
    const qsizetype before = m_walk.host.screens().size();
    // The dialog's button, not the one of the settings bar behind it.
    const auto confirm = m_walk.host.waitForNode(u"Logout"_s, u"push button"_s, HostUnderTest::Topmost);
    QVERIFY(confirm.has_value());
    QVERIFY(X11Driver::click(confirm->extents.center()));
    QVERIFY2(m_walk.host.waitForScreen(u"LandPage"_s, before), qPrintable(m_walk.host.describe()));
    QVERIFY(waitUntil([&] { return !readToken().has_value(); }, kStepTimeout));
    // The screens went away cleanly: no view read a controller that was already gone.
    QVERIFY2(!m_walk.host.wholeLog().contains("TypeError"), m_walk.host.wholeLog().constData());

    // A new start knows nobody: the onboarding again.
    m_walk.host.stop();
    QVERIFY2(m_walk.host.start(hostEnvironment()), m_walk.host.log().constData());
    QVERIFY2(m_walk.host.waitForScreen(u"OnboardingScreen"_s, 0), m_walk.host.log().constData());
    m_walk.host.stop();

    // The session token never reached a file of the application or a log line.
    const QByteArray secret = token.toUtf8();
    QVERIFY2(!m_walk.host.wholeLog().contains(secret), "the token was logged");
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString root = qEnvironmentVariable(variable);
        if (root.isEmpty())
            continue;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(u"/keyrings/"_s)) // the secret store's own, encrypted file
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QVERIFY2(!file.readAll().contains(secret), qPrintable(u"the token is in "_s + path));
        }
    }
}

bool SignInTest::reachLandingPage()
{
    if (!m_walk.host.waitForScreen(u"OnboardingScreen"_s, 0))
        return false;
    // Each page's title, which starts where the one before started once its slide has ended.
    const QStringList titles{u"Local Storage"_s, u"Organized Content"_s, u"Custom Shortcuts"_s};
    for (qsizetype page = 0; page + 1 < titles.size(); ++page) {
        const std::optional<AccessibleNode> shown = m_walk.host.waitForNode(titles.at(page));
        if (!shown || !m_walk.host.press(u"Next"_s, u"push button"_s))
            return false;
        const bool slid = waitUntil(
            [&] {
                const std::optional<AccessibleNode> next = m_walk.host.findNode(titles.at(page + 1));
                return next && next->extents.left() == shown->extents.left();
            },
            kStepTimeout);
        if (!slid)
            return false;
    }
    return m_walk.host.pressFor(u"LandPage"_s, u"Continue"_s, u"push button"_s);
}

/// Signs a local user in on the sign-in page @p page, as a browser would; the redirect's address.
QString SignInTest::signInAt(const QString &page, const QString &name, const QString &email)
{
    QUrlQuery query;
    query.addQueryItem(u"name"_s, name);
    query.addQueryItem(u"email"_s, email);
    const QString state = QUrlQuery(QUrl(page)).queryItemValue(u"state"_s);
    if (!state.isEmpty())
        query.addQueryItem(u"state"_s, state);
    const auto result =
        runTool(u"curl"_s, {u"-s"_s, u"-o"_s, u"/dev/null"_s, u"-w"_s, u"%{redirect_url}"_s,
                            m_walk.devserver.webAppUrl() + u"login?"_s + query.toString(QUrl::FullyEncoded)});
    return QString::fromUtf8(result.out).trimmed();
}

void SignInTest::forgedCallbackIsRefused()
{
    QCoro::waitFor(voxaly::SecureStore::remove(kTokenKey));
    QVERIFY(writeFile(m_dir.filePath(u"hold"_s), {}));
    QFile::remove(m_dir.filePath(u"opened.txt"_s));
    QVERIFY2(m_walk.host.start(hostEnvironment()), m_walk.host.log().constData());
    QVERIFY2(reachLandingPage(), qPrintable(m_walk.host.describe()));

    // The user starts signing in; the browser page stays open.
    QVERIFY2(m_walk.host.press(u"Login with Voxaly Account"_s, u"push button"_s),
             qPrintable(m_walk.host.describe()));
    QString page;
    QVERIFY(waitUntil(
        [&] {
            QFile opened(m_dir.filePath(u"opened.txt"_s));
            page = opened.open(QIODevice::ReadOnly) ? QString::fromUtf8(opened.readAll()) : QString();
            return !page.isEmpty();
        },
        kStepTimeout));
    QVERIFY2(QRegularExpression(u"[?&]state=[0-9a-f]{32}(&|$)"_s).match(page).hasMatch(), qPrintable(page));

    // Meanwhile another program hands over a session of its own account. With a guessed state
    // it is refused and the sign-in goes on waiting.
    const QString forged = signInAt(m_walk.devserver.webAppUrl() + u"?platform=desktop"_s, u"Mallory"_s,
                                    u"mallory@example.test"_s);
    const QString forgedToken = QUrlQuery(QUrl(forged)).queryItemValue(u"token"_s, QUrl::FullyDecoded);
    QVERIFY(!forgedToken.isEmpty());
    QCOMPARE(
        runTool(HostUnderTest::program(), {forged + u"&state=00000000000000000000000000000000"_s}).exitCode,
        0);
    QVERIFY2(waitUntil([&] { return m_walk.host.log().count("state does not match") == 1; }, kStepTimeout),
             m_walk.host.log().constData());
    QVERIFY(!readToken().has_value());
    QVERIFY(m_walk.host.screens().endsWith(u"LandPage"_s));

    // With no state at all it cannot be told from a service that echoes none: the user is asked
    // about the account it names, and refuses it.
    QCOMPARE(runTool(HostUnderTest::program(), {forged}).exitCode, 0);
    QVERIFY2(m_walk.host.waitForNode(u"Sign in as Mallory (mallory@example.test)?"_s),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.press(u"Cancel"_s, u"push button"_s, HostUnderTest::Topmost),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(
        waitUntil([&] { return m_walk.host.log().contains("did not take on the account"); }, kStepTimeout),
        m_walk.host.log().constData());
    QVERIFY(!readToken().has_value());
    QVERIFY(m_walk.host.screens().endsWith(u"LandPage"_s));

    // The user signs in again, and gets the user's own account.
    QFile::remove(m_dir.filePath(u"hold"_s));
    QFile::remove(m_dir.filePath(u"callback.txt"_s));
    QVERIFY2(m_walk.host.pressFor(u"MainHomeScreen"_s, u"Login with Voxaly Account"_s, u"push button"_s),
             qPrintable(m_walk.host.describe()));
    QFile callback(m_dir.filePath(u"callback.txt"_s));
    QVERIFY(callback.open(QIODevice::ReadOnly));
    const QString token =
        QUrlQuery(QUrl(QString::fromUtf8(callback.readAll()))).queryItemValue(u"token"_s, QUrl::FullyDecoded);
    QVERIFY(waitUntil([&] { return readToken() == token; }, kStepTimeout));
    QVERIFY2(!m_walk.host.wholeLog().contains(forgedToken.toUtf8()), "the refused token was logged");
    m_walk.host.stop();
}

bool SignInTest::signInThroughTheBrowser(const QString &name, const QString &email)
{
    QUrlQuery user;
    user.addQueryItem(u"name"_s, name);
    user.addQueryItem(u"email"_s, email);
    if (!writeFile(m_dir.filePath(u"user.txt"_s), user.toString(QUrl::FullyEncoded).toUtf8()))
        return false;
    return m_walk.host.pressFor(u"MainHomeScreen"_s, u"Login with Voxaly Account"_s, u"push button"_s);
}

bool SignInTest::signOut()
{
    if (!m_walk.host.press(u"Settings"_s, u"page tab"_s) ||
        !m_walk.host.press(u"Logout"_s, u"push button"_s) ||
        !m_walk.host.waitForNode(u"Are you sure you want to log out?"_s))
        return false;
    return m_walk.host.pressFor(u"LandPage"_s, u"Logout"_s, u"push button"_s, HostUnderTest::Topmost);
}

void SignInTest::noteRecordedRightAfterSignInStaysWithItsAuthor()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the microphone of scripts/with-testenv.sh");
    QCoro::waitFor(voxaly::SecureStore::remove(kTokenKey));
    QFile::remove(m_dir.filePath(u"hold"_s));
    // The service's answer to the recording, whatever was said.
    const QString title = u"Ann's first note"_s;
    QVERIFY(m_walk.devserver.queueFault(
        u"/v1/transcript/extension"_s,
        uR"(status=200;body={"title":"Ann's first note","text":"Buy milk","_id":"note-of-ann"})"_s));

    // Ann signs in and records at once, before anything else has loaded.
    QVERIFY2(m_walk.host.start(hostEnvironment()), m_walk.host.log().constData());
    QVERIFY2(reachLandingPage(), qPrintable(m_walk.host.describe()));
    QVERIFY2(signInThroughTheBrowser(u"Ann Author"_s, u"ann@example.test"_s),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.pressFor(u"RecorderScreen"_s, u"Start Recording"_s),
             qPrintable(m_walk.host.describe()));
    QTest::qWait(1000);
    QVERIFY2(m_walk.host.press(u"Stop Recording"_s, u"push button"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(title).has_value(), qPrintable(m_walk.host.describe()));

    // After a restart the note is still Ann's.
    m_walk.host.stop();
    QVERIFY2(m_walk.host.start(hostEnvironment()), m_walk.host.log().constData());
    QVERIFY2(m_walk.host.waitForScreen(u"MainHomeScreen"_s), m_walk.host.log().constData());
    QVERIFY2(m_walk.host.waitForNode(title).has_value(), qPrintable(m_walk.host.describe()));

    // Bea, signing in next on this computer, does not get it.
    QVERIFY2(signOut(), qPrintable(m_walk.host.describe()));
    QVERIFY2(signInThroughTheBrowser(u"Bea Other"_s, u"bea@example.test"_s),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(u"Let’s take a note"_s).has_value(), qPrintable(m_walk.host.describe()));
    QTest::qWait(3000); // the profile and the notes have long arrived
    QVERIFY2(!m_walk.host.findNode(title).has_value(), qPrintable(m_walk.host.describe()));
    QVERIFY2(!m_walk.host.wholeLog().contains("TypeError"), m_walk.host.wholeLog().constData());
    m_walk.host.stop();
}

QTEST_GUILESS_MAIN(SignInTest)
#include "tst_signin.moc"
