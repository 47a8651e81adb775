#include <QtTest>

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QDesktopServices>

#include "app_settings.h"
#include "app_translation.h"
#include "auth_service.h"
#include "common_dialog.h"
#include "home_section.h"
#include "land_page_backend.h"
#include "navigator.h"
#include "network_http.h"
#include "network_repository.h"
#include "notice_queue.h"
#include "preferences_util.h"
#include "presenter.h"
#include "service_events.h"
#include "web_auth_linux.h"

#include "test_devserver.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

/// Stands in for the user's browser: loads the sign-in page, signs in and follows the redirect
/// to the application's scheme, as the desktop's scheme handler would hand it over.
class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    enum class Behaviour {
        SignIn,
        SignInWithoutState,
        ForgedThenSignIn,
        UnparsableThenSignIn,
        ForgedWithoutState,
        RedirectWithoutToken,
        RedirectWithEmptyToken,
        Close,
        Nothing
    };
    Q_ENUM(Behaviour)

    TestDevserver *server = nullptr;
    Behaviour behaviour = Behaviour::SignIn;
    QList<QUrl> opened;
    int pageStatus = 0;
    /// The session the last callback handed over.
    QString handedToken;

public Q_SLOTS:
    void open(const QUrl &url)
    {
        opened.append(url);
        // The browser answers later, never inside the call that opened it.
        QTimer::singleShot(0, this, [this, url] { act(url); });
    }

private:
    void hand(const QUrl &callback)
    {
        handedToken = QUrlQuery(callback).queryItemValue(u"token"_s);
        WebAuthSession::instance().handleCallback(callback.toString());
    }

    void act(const QUrl &url)
    {
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> page(nam.get(QNetworkRequest(url)));
        QCoro::waitFor(qCoro(page.get()).waitForFinished());
        pageStatus = page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString state = QUrlQuery(url).queryItemValue(u"state"_s);
        QUrlQuery carried;
        carried.addQueryItem(u"state"_s, state);
        switch (behaviour) {
        case Behaviour::UnparsableThenSignIn:
            // The right state, but no address: a host that is not one.
            WebAuthSession::instance().handleCallback(u"voxaly-desktop://au"_s + QChar(0xFFFD) +
                                                      u"th?token=x&"_s + carried.toString());
            WebAuthSession::instance().handleCallback(
                server->signInRedirect(u"Ada Lovelace"_s, u"ada@example.test"_s, carried).toString());
            break;
        case Behaviour::ForgedThenSignIn:
            // Another program hands over its own account while the user's sign-in waits.
            WebAuthSession::instance().handleCallback(
                u"voxaly-desktop://auth?state=0123456789abcdef0123456789abcdef&token="_s +
                server->signIn(u"Mallory"_s, u"mallory@example.test"_s));
            WebAuthSession::instance().handleCallback(
                u"voxaly-desktop://auth?state=&token="_s +
                server->signIn(u"Mallory"_s, u"mallory@example.test"_s));
            [[fallthrough]];
        case Behaviour::SignIn:
            hand(server->signInRedirect(u"Ada Lovelace"_s, u"ada@example.test"_s, carried));
            break;
        case Behaviour::SignInWithoutState:
            // A web application that does not carry the state on: the service answers with the
            // token alone.
            hand(server->signInRedirect(u"ada lovelace"_s, u"ada@example.test"_s));
            break;
        case Behaviour::ForgedWithoutState:
            hand(server->signInRedirect(u"Mallory"_s, u"mallory@example.test"_s));
            break;
        case Behaviour::RedirectWithoutToken:
            WebAuthSession::instance().handleCallback(u"voxaly-desktop://auth?state="_s + state);
            break;
        case Behaviour::RedirectWithEmptyToken:
            WebAuthSession::instance().handleCallback(u"voxaly-desktop://auth?token=&state="_s + state);
            break;
        case Behaviour::Close:
            WebAuthSession::instance().cancel();
            break;
        case Behaviour::Nothing:
            break;
        }
    }
};

// Sign-in through the browser, the stored session and the local sign-out.
class AuthTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void tokenFromCallback_data();
    void tokenFromCallback();
    void landingSignIn_data();
    void landingSignIn();
    void callbackWithoutWaitingSignInIsIgnored();
    void unansweredSignInGivesUp();
    void localSignOut();
    void landingScreenRefusesBack();
    void lateUnauthorizedAnswer_data();
    void lateUnauthorizedAnswer();

private:
    TestDevserver m_server;
    Presenter m_presenter; // shows what the services report, as beside the root view
    BrowserStandIn m_browser;
    BrowserWebAuthSession *m_session = nullptr;
    QUrl m_lastOpened;
};

void AuthTest::initTestCase()
{
    QVERIFY(m_server.start());
    QCoro::waitFor(AppTranslation::instance().loadJson());
    AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
    m_browser.server = &m_server;
    QDesktopServices::setUrlHandler(u"http"_s, &m_browser, "open");
    auto session = std::make_unique<BrowserWebAuthSession>();
    m_session = session.get();
    WebAuthSession::install(std::move(session));
}

void AuthTest::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(u"http"_s);
}

void AuthTest::init()
{
    QCoro::waitFor(PreferencesUtil::remove());
    QCoro::waitFor(PreferencesUtil::saveUserId(u"previous-user"_s));
    m_browser.opened.clear();
    m_browser.behaviour = BrowserStandIn::Behaviour::SignIn;
    m_session->setTimeout(std::chrono::minutes(10));
    NoticeQueue::instance().clear();
    Navigator::instance().replaceAll(u"LandPage"_s);
    HomeSection::instance().setSelectedIndex(2);
}

void AuthTest::tokenFromCallback_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QVariant>("token");
    QTest::newRow("token") << u"voxaly-desktop://auth?token=abc.def"_s << QVariant(u"abc.def"_s);
    QTest::newRow("encoded token") << u"voxaly-desktop://auth?x=1&token=a%2Bb%3D"_s << QVariant(u"a+b="_s);
    QTest::newRow("empty token") << u"voxaly-desktop://auth?token="_s << QVariant(u""_s);
    QTest::newRow("no token") << u"voxaly-desktop://auth?state=2"_s << QVariant();
    QTest::newRow("no query") << u"voxaly-desktop://auth"_s << QVariant();
    // It would go into every request's Authorization header as it is.
    QTest::newRow("line break in the token")
        << u"voxaly-desktop://auth?token=abc%0D%0AX-Forwarded-For:%201.2.3.4"_s << QVariant();
    QTest::newRow("zero byte in the token") << u"voxaly-desktop://auth?token=abc%00def"_s << QVariant();
    QTest::newRow("blank in the token") << u"voxaly-desktop://auth?token=abc%20def"_s << QVariant();
    QTest::newRow("letter beyond ASCII") << u"voxaly-desktop://auth?token=abc%C3%A9"_s << QVariant();
}

void AuthTest::tokenFromCallback()
{
    QFETCH(QString, url);
    QFETCH(QVariant, token);
    const std::optional<QString> found = AuthService::tokenFromCallback(QUrl(url));
    QCOMPARE(found.has_value(), token.isValid());
    if (found)
        QCOMPARE(*found, token.toString());
}

void AuthTest::landingSignIn_data()
{
    QTest::addColumn<BrowserStandIn::Behaviour>("behaviour");
    QTest::addColumn<bool>("answer");      // what the user says to a question, if one is asked
    QTest::addColumn<QString>("question"); // empty: none is asked
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("emptyToken");
    const QString ada = u"Sign in as Ada Lovelace (ada@example.test)?"_s;
    QTest::newRow("signed in") << BrowserStandIn::Behaviour::SignIn << false << QString() << true << false;
    QTest::newRow("forged callbacks refused")
        << BrowserStandIn::Behaviour::ForgedThenSignIn << false << QString() << true << false;
    QTest::newRow("without state, confirmed")
        << BrowserStandIn::Behaviour::SignInWithoutState << true << ada << true << false;
    QTest::newRow("without state, declined")
        << BrowserStandIn::Behaviour::SignInWithoutState << false << ada << false << false;
    QTest::newRow("forged without state, declined")
        << BrowserStandIn::Behaviour::ForgedWithoutState << false
        << u"Sign in as Mallory (mallory@example.test)?"_s << false << false;
    QTest::newRow("unparsable address ignored")
        << BrowserStandIn::Behaviour::UnparsableThenSignIn << false << QString() << true << false;
    QTest::newRow("redirect without token")
        << BrowserStandIn::Behaviour::RedirectWithoutToken << false << QString() << false << false;
    QTest::newRow("empty token signs in")
        << BrowserStandIn::Behaviour::RedirectWithEmptyToken << false << QString() << true << true;
    QTest::newRow("browser closed") << BrowserStandIn::Behaviour::Close << false << QString() << false
                                    << false;
}

void AuthTest::landingSignIn()
{
    QFETCH(BrowserStandIn::Behaviour, behaviour);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(bool, signedIn);
    QFETCH(bool, emptyToken);
    m_browser.behaviour = behaviour;
    if (behaviour == BrowserStandIn::Behaviour::UnparsableThenSignIn)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"cannot be parsed"_s));
    m_browser.handedToken.clear();
    if (behaviour == BrowserStandIn::Behaviour::ForgedThenSignIn) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"state does not match"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"state does not match"_s));
    }
    // The user answers the question the sign-in asks, as they read it.
    QStringList asked;
    QString confirmTitle;
    QString cancelTitle;
    const auto connection = connect(&CommonDialog::instance(), &CommonDialog::dialogsChanged, this, [&] {
        DialogItem *dialog = CommonDialog::instance().topDialog();
        if (!dialog || asked.contains(dialog->messageText()))
            return;
        asked << dialog->messageText();
        confirmTitle = dialog->buttonTitle;
        cancelTitle = dialog->showCancelButton ? dialog->cancelButtonTitle : QString();
        QTimer::singleShot(0, dialog, [dialog, answer] { answer ? dialog->confirm() : dialog->cancel(); });
    });
    const auto disconnectDialogs = qScopeGuard([connection] { disconnect(connection); });

    LandPageBackend backend;
    QCoro::waitFor(backend.signInWithWebApp());

    QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});
    if (!question.isEmpty()) {
        QCOMPARE(confirmTitle, u"Sign in"_s);
        QCOMPARE(cancelTitle, u"Cancel"_s);
    }
    if (!question.isEmpty() && !answer) {
        // A session the user refused is over at the service too.
        QVERIFY(!m_browser.handedToken.isEmpty());
        QTRY_VERIFY(m_server.formatCatalogue(m_browser.handedToken).isEmpty());
    }

    QCOMPARE(m_browser.opened.size(), 1);
    // Each sign-in opens the page with a fresh, unguessable state.
    const QUrl opened = m_browser.opened.constFirst();
    QCOMPARE(opened.adjusted(QUrl::RemoveQuery), QUrl(m_server.webAppUrl()));
    QCOMPARE(QUrlQuery(opened).queryItemValue(u"platform"_s), u"desktop"_s);
    QVERIFY(QRegularExpression(u"^[0-9a-f]{32}$"_s)
                .match(QUrlQuery(opened).queryItemValue(u"state"_s))
                .hasMatch());
    QVERIFY(opened != m_lastOpened);
    m_lastOpened = opened;
    QCOMPARE(m_browser.pageStatus, 200);
    QVERIFY(!m_session->isWaiting());
    QVERIFY(!NoticeQueue::instance().isShowing());

    const std::optional<QString> token = QCoro::waitFor(PreferencesUtil::getUserToken());
    if (!signedIn) {
        QVERIFY(!token);
        QCOMPARE(Navigator::instance().depth(), 1);
        QCOMPARE(Navigator::instance().top()->screen, u"LandPage"_s);
        QCOMPARE(QCoro::waitFor(PreferencesUtil::getUserId()), std::optional<QString>(u"previous-user"_s));
        return;
    }
    QVERIFY(token);
    QCOMPARE(token->isEmpty(), emptyToken);
    QCOMPARE(Navigator::instance().depth(), 1);
    QCOMPARE(Navigator::instance().top()->screen, u"MainHomeScreen"_s);
    // The section switches one queued task after the screen.
    QTRY_COMPARE(HomeSection::instance().selectedIndex(), 0);
    QCOMPARE(QCoro::waitFor(PreferencesUtil::getUserId()), std::optional<QString>(u"0"_s));

    // The base headers now carry the new session.
    const HttpHeaders &base = NetworkHttp::instance().baseHeaders();
    const auto auth =
        std::find_if(base.begin(), base.end(), [](const auto &h) { return h.first == u"Authorization"_s; });
    QVERIFY(auth != base.end());
    QCOMPARE(auth->second, u"Bearer "_s + *token);
    if (!emptyToken) {
        const ServiceResult<Json> profile = QCoro::waitFor(NetworkRepository::instance().getMyDetails());
        QVERIFY(profile);
        QCOMPARE(profile->at("email").get<std::string>(), std::string("ada@example.test"));
    }
}

void AuthTest::callbackWithoutWaitingSignInIsIgnored()
{
    QVERIFY(!m_session->isWaiting());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"no sign-in is waiting"_s));
    WebAuthSession::instance().handleCallback(u"voxaly-desktop://auth?token=stray"_s);
    QVERIFY(!QCoro::waitFor(PreferencesUtil::getUserToken()));
    QCOMPARE(Navigator::instance().top()->screen, u"LandPage"_s);

    // A stray callback does not answer the next sign-in either.
    m_browser.behaviour = BrowserStandIn::Behaviour::Close;
    QVERIFY(!QCoro::waitFor(AuthService::signInWithWebApp()));
}

void AuthTest::unansweredSignInGivesUp()
{
    m_browser.behaviour = BrowserStandIn::Behaviour::Nothing;
    m_session->setTimeout(std::chrono::milliseconds(300));
    QSignalSpy waiting(m_session, &WebAuthSession::waitingChanged);
    QVERIFY(!QCoro::waitFor(AuthService::signInWithWebApp()));
    QVERIFY(!m_session->isWaiting());
    QCOMPARE(waiting.count(), 2);
    QCOMPARE(Navigator::instance().top()->screen, u"LandPage"_s);
}

void AuthTest::localSignOut()
{
    QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(u"session-1"_s)));
    QCoro::waitFor(PreferencesUtil::saveUserId(u"user-42"_s));
    Navigator::instance().replaceAll(u"MainHomeScreen"_s);
    Navigator::instance().push(u"RecorderScreen"_s);
    NetworkRepository::instance().showErrorDialog(u"Invalid Token"_s);
    QVERIFY(NetworkRepository::instance().authenticationErrorShown());

    QCoro::waitFor(AuthService::logOutUser());
    QVERIFY(!QCoro::waitFor(PreferencesUtil::getUserToken()));
    // The next user to sign in is not taken for this one.
    QCOMPARE(QCoro::waitFor(PreferencesUtil::getUserId()), std::optional<QString>());
    QVERIFY(!NetworkRepository::instance().authenticationErrorShown());
    // The landing screen replaces the top; the screens below stay.
    QCOMPARE(Navigator::instance().depth(), 2);
    QCOMPARE(Navigator::instance().top()->screen, u"LandPage"_s);

    // A second sign-out changes nothing more.
    QCoro::waitFor(AuthService::logOutUser());
    QCOMPARE(Navigator::instance().depth(), 2);
    QCOMPARE(Navigator::instance().top()->screen, u"LandPage"_s);
}

void AuthTest::landingScreenRefusesBack()
{
    Navigator::instance().replaceAll(u"MainHomeScreen"_s);
    Navigator::instance().push(u"LandPage"_s);
    LandPageBackend backend;
    backend.setRouteId(Navigator::instance().top()->id);
    Navigator::instance().requestBack();
    QCOMPARE(Navigator::instance().top()->screen, u"LandPage"_s);
    QCOMPARE(Navigator::instance().depth(), 2);
}

void AuthTest::lateUnauthorizedAnswer_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("signsOut");
    QTest::newRow("another user signed in meanwhile") << u"another user"_s << false;
    QTest::newRow("sent signed out, answered after a sign-in") << u"sent signed out"_s << false;
    QTest::newRow("the service ended this session") << u"service ended it"_s << true;
}

void AuthTest::lateUnauthorizedAnswer()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, signsOut);
    const QString profilePath = u"/v1/user/get-my-details"_s;
    const auto signInAs = [&](const QString &name, const QString &email) {
        const QString token = m_server.signIn(name, email);
        LoginUserModel model;
        model.token = token;
        QCoro::waitFor(AuthService::saveUserToken(std::move(model)));
        return token;
    };
    const auto signOutAtTheService = [] {
        Json body = Json::object({{"deviceData", Json::object({{"browser", "Desktop"}})}});
        return QCoro::waitFor(NetworkRepository::instance().authLogout(std::move(body))).has_value();
    };
    m_server.clearFaults();
    m_server.closeGates();
    const auto openGate = qScopeGuard([&] { m_server.openGate(u"late"_s); });

    QString current = signInAs(u"Ada Lovelace"_s, u"ada@example.test"_s);
    QVERIFY(!current.isEmpty());
    if (meanwhile == u"sent signed out"_s) {
        // As Settings signs out: the token is read first, as no request carries it after.
        const std::optional<QString> token = QCoro::waitFor(PreferencesUtil::getUserToken());
        QVERIFY(token);
        QCoro::waitFor(AuthService::logOutUser());
        Json body = Json::object({{"deviceData", Json::object({{"browser", "Desktop"}})}});
        QCoro::waitFor(NetworkRepository::instance().authLogoutAs(*token, std::move(body)));
        QVERIFY(!QCoro::waitFor(NetworkRepository::instance().getMyDetailsAs(*token)));
    }
    QVERIFY(m_server.queueFault(profilePath, u"hold=late"_s, 1, u"GET"_s));
    auto late = NetworkRepository::instance().getMyDetails();
    QTRY_COMPARE(m_server.waitingAt(u"late"_s), 1);

    if (meanwhile == u"another user"_s) {
        QVERIFY(signOutAtTheService());
        QCoro::waitFor(AuthService::logOutUser());
        current = signInAs(u"Grace Hopper"_s, u"grace@example.test"_s);
    } else if (meanwhile == u"sent signed out"_s) {
        current = signInAs(u"Grace Hopper"_s, u"grace@example.test"_s);
    } else {
        QVERIFY(signOutAtTheService());
    }
    QVERIFY(!current.isEmpty());
    QCOMPARE(Navigator::instance().top()->screen, u"MainHomeScreen"_s);

    QSignalSpy signedOut(&ServiceEvents::instance(), &ServiceEvents::signedOut);
    QVERIFY(m_server.openGate(u"late"_s));
    QVERIFY(!QCoro::waitFor(std::move(late)));
    QCOMPARE(m_server.lastRequestTo(profilePath).value(u"status"_s).toInt(), 401);
    // Sent signed out, it carried no session at all, not the one forgotten.
    if (meanwhile == u"sent signed out"_s)
        QCOMPARE(m_server.lastRequestTo(profilePath).value(u"auth"_s).toString(), u"none"_s);

    const std::optional<QString> stored = QCoro::waitFor(PreferencesUtil::getUserToken());
    if (signsOut) {
        QCOMPARE(signedOut.count(), 1);
        QVERIFY(!stored);
        QCOMPARE(Navigator::instance().top()->screen, u"LandPage"_s);
        return;
    }
    QCOMPARE(signedOut.count(), 0);
    QVERIFY2(stored && *stored == current, "the session signed in meanwhile was not kept");
    QCOMPARE(Navigator::instance().top()->screen, u"MainHomeScreen"_s);
    QCOMPARE(QCoro::waitFor(PreferencesUtil::getUserId()), std::optional<QString>(u"0"_s));
    // The current session is still good at the service.
    const ServiceResult<Json> profile = QCoro::waitFor(NetworkRepository::instance().getMyDetails());
    QVERIFY(profile);
    QCOMPARE(profile->at("email").get<std::string>(), std::string("grace@example.test"));
}

QTEST_MAIN(AuthTest)
#include "tst_auth.moc"
