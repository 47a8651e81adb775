// The question a sign-in asks when the web application sent the session back without this
// sign-in's state: the root view draws it with the application's dialog, names the account,
// and offers both answers as buttons a screen reader can press. Against the development service;
// the desktop's browser is a stand-in that signs in on a page that does not carry the state on.
// Run inside scripts/with-testenv.sh.

#include <QAccessible>
#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

#include "app_settings.h"
#include "app_translation.h"
#include "common_dialog.h"
#include "navigator.h"
#include "notice_queue.h"
#include "preferences_util.h"
#include "presenter.h"
#include "screen_view.h"
#include "test_devserver.h"
#include "web_auth_linux.h"

using namespace Qt::StringLiterals;
using namespace voxaly;
using voxaly::test::findShown;
using voxaly::test::findVisible;

/// Loads the sign-in page it is sent to, then signs a local user in without the page's state.
class StatelessBrowser : public QObject
{
    Q_OBJECT
public:
    TestDevserver *server = nullptr;
    QString handedToken;

public Q_SLOTS:
    void open(const QUrl &url)
    {
        QTimer::singleShot(0, this, [this, url] {
            QNetworkAccessManager nam;
            std::unique_ptr<QNetworkReply> page(nam.get(QNetworkRequest(url)));
            QCoro::waitFor(qCoro(page.get()).waitForFinished());
            const QUrl callback = server->signInRedirect(u"ada lovelace"_s, u"ada@example.test"_s);
            handedToken = QUrlQuery(callback).queryItemValue(u"token"_s);
            WebAuthSession::instance().handleCallback(callback.toString());
        });
    }
};

class SignInQuestionTest : public QObject
{
    Q_OBJECT

    TestDevserver m_server;
    Presenter m_presenter; // shows what the services report, as beside the root view
    StatelessBrowser m_browser;
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() { return m_view->rootObject(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        QVERIFY(m_server.start());
        QCoro::waitFor(AppTranslation::instance().loadJson());
        AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
        m_browser.server = &m_server;
        QDesktopServices::setUrlHandler(u"http"_s, &m_browser, "open");
        WebAuthSession::install(std::make_unique<BrowserWebAuthSession>());
        QAccessible::setActive(true);
        voxaly::test::prepareScreens();
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(u"http"_s); }

    void init()
    {
        QCoro::waitFor(PreferencesUtil::remove());
        Navigator::instance().reset();
        NoticeQueue::instance().clear();
        m_view = voxaly::test::showScreen(u"Shell/RootView.qml"_s);
        QVERIFY(m_view);
        // The root view draws the screens the navigator shows from now on.
        Navigator::instance().replaceAll(u"LandPage"_s);
    }

    void cleanup()
    {
        while (auto *dialog = CommonDialog::instance().topDialog())
            dialog->cancel();
        m_view.reset();
    }

    void answerTheQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("screen");
        QTest::newRow("sign in") << u"Sign in"_s << u"MainHomeScreen"_s;
        QTest::newRow("cancel") << u"Cancel"_s << u"LandPage"_s;
    }

    void answerTheQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(QString, screen);
        QQuickItem *signIn = nullptr;
        QTRY_VERIFY((signIn = findVisible(root(), u"signInButton"_s)));
        QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), signIn));

        QQuickItem *dialog = nullptr;
        QTRY_VERIFY((dialog = findVisible(root(), u"confirmationDialog"_s)));
        QVERIFY(findShown(dialog, u"Confirm Sign-in"_s));
        QVERIFY(findShown(dialog, u"Sign in as Ada Lovelace (ada@example.test)?"_s));
        // Both answers are buttons by their words; nothing is signed in while the user reads.
        QQuickItem *confirm = findShown(dialog, u"Sign in"_s, QAccessible::Button);
        QQuickItem *cancel = findShown(dialog, u"Cancel"_s, QAccessible::Button);
        QVERIFY(confirm);
        QVERIFY(cancel);
        QVERIFY(!QCoro::waitFor(PreferencesUtil::getUserToken()));
        voxaly::test::screenshot(m_view.get(), u"signin_question"_s);

        QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), answer == u"Sign in"_s ? confirm : cancel));
        QTRY_COMPARE(Navigator::instance().top()->screen, screen);
        QTRY_VERIFY(!findVisible(root(), u"confirmationDialog"_s));
        const std::optional<QString> stored = QCoro::waitFor(PreferencesUtil::getUserToken());
        if (screen == u"MainHomeScreen"_s) {
            QVERIFY2(stored && *stored == m_browser.handedToken, "the confirmed session was not kept");
        } else {
            QVERIFY(!stored);
            QTRY_VERIFY(m_server.formatCatalogue(m_browser.handedToken).isEmpty());
        }
    }
};

QTEST_MAIN(SignInQuestionTest)
#include "tst_signin_question.moc"
