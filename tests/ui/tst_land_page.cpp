// The landing screen, loaded from the App module into a window: while a sign-in waits for the
// browser it says so and offers Cancel, which gives the wait up. The platform's web-auth
// session is replaced by one that waits until it is cancelled or gives up by itself.
// With VOXALY_SCREENSHOT_DIR set it also saves the landing and onboarding screens there
// (VOXALY_SCREENSHOT_THEME=dark for the dark theme).

#include <QAccessible>
#include <QCoroTask>
#include <QCursor>
#include <QDir>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

#include <qcorosignal.h>

#include "app_colors.h"
#include "layout_scale.h"
#include "navigator.h"
#include "preference_store.h"
#include "presenter.h"
#include "screen_view.h"
#include "theme_controller.h"
#include "web_auth.h"

using namespace Qt::StringLiterals;
using voxaly::test::accessibleName;
using voxaly::test::findShown;
using namespace voxaly;

namespace {

/// A browser sign-in that never comes back by itself: it ends when cancelled or told to give up.
class WaitingSession : public WebAuthSession
{
    Q_OBJECT
public:
    QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) override
    {
        Q_UNUSED(callbackScheme);
        lastUrl = url;
        m_waiting = true;
        Q_EMIT waitingChanged();
        co_await qCoro(this, &WaitingSession::ended);
        throw std::runtime_error("The sign-in was given up");
    }
    void cancel() override
    {
        ++cancelled;
        end();
    }
    bool isWaiting() const override { return m_waiting; }
    void handleCallback(const QString &) override {}

    /// The browser window was closed, or the wait timed out.
    void giveUp() { end(); }

    QUrl lastUrl;
    int cancelled = 0;

Q_SIGNALS:
    void ended();

private:
    void end()
    {
        if (!m_waiting)
            return;
        m_waiting = false;
        Q_EMIT waitingChanged();
        Q_EMIT ended();
    }
    bool m_waiting = false;
};

} // namespace

class LandPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        voxaly::test::prepareScreens();
        auto session = std::make_unique<WaitingSession>();
        m_session = session.get();
        WebAuthSession::install(std::move(session));
        QAccessible::setActive(true);
    }

    void init()
    {
        m_session->cancelled = 0;
        QVERIFY(show(u"Shell/LandPage.qml"_s));
    }

    void cleanup()
    {
        m_session->giveUp();
        m_view.reset();
    }

    void waitingForTheBrowserShowsAndEnds_data()
    {
        QTest::addColumn<bool>("pressCancel");
        QTest::newRow("the user cancels") << true;
        QTest::newRow("the browser gives up") << false;
    }

    void waitingForTheBrowserShowsAndEnds()
    {
        QFETCH(bool, pressCancel);
        const QString route = Navigator::instance().topRouteName();
        QVERIFY(!findShown(root(), u"Waiting for the browser sign-in…"_s));
        QVERIFY(!findShown(root(), u"Cancel"_s, QAccessible::Button));

        QVERIFY(click(u"Login with Voxaly Account"_s));
        QTRY_VERIFY(m_session->isWaiting());
        QVERIFY(m_session->lastUrl.query().contains(u"platform=desktop"_s));
        QTRY_VERIFY(findShown(root(), u"Waiting for the browser sign-in…"_s));
        QVERIFY(findShown(root(), u"Signing in"_s));
        // Nothing to press twice while the browser has the page.
        QVERIFY(!findShown(root(), u"Login with Voxaly Account"_s, QAccessible::Button));

        if (pressCancel) {
            QVERIFY(click(u"Cancel"_s));
            QTRY_COMPARE(m_session->cancelled, 1);
        } else {
            m_session->giveUp();
            QCOMPARE(m_session->cancelled, 0);
        }
        QTRY_VERIFY(!findShown(root(), u"Waiting for the browser sign-in…"_s));
        QVERIFY(!findShown(root(), u"Cancel"_s, QAccessible::Button));
        QTRY_VERIFY(findShown(root(), u"Login with Voxaly Account"_s, QAccessible::Button));
        QTRY_VERIFY(findShown(root(), u"Login with Voxaly Account"_s, QAccessible::Button)->isEnabled());
        // A sign-in that was given up leaves the landing screen as it was.
        QCOMPARE(Navigator::instance().topRouteName(), route);

        // The button works again.
        QVERIFY(click(u"Login with Voxaly Account"_s));
        QTRY_VERIFY(findShown(root(), u"Waiting for the browser sign-in…"_s));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("waiting");
        QTest::newRow("landing") << u"Shell/LandPage.qml"_s << false;
        QTest::newRow("landing, waiting") << u"Shell/LandPage.qml"_s << true;
        QTest::newRow("onboarding") << u"Shell/OnboardingScreen.qml"_s << false;
    }

    void screenshots()
    {
        QFETCH(QString, screen);
        QFETCH(bool, waiting);
        const QString dir = qEnvironmentVariable("VOXALY_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VOXALY_SCREENSHOT_DIR is not set");
        QVERIFY(show(screen));
        if (waiting) {
            QVERIFY(click(u"Login with Voxaly Account"_s));
            QTRY_VERIFY(findShown(root(), u"Cancel"_s, QAccessible::Button));
        }
        QCursor::setPos(m_view->mapToGlobal(QPoint(m_view->width() + 200, m_view->height() + 200)));
        QTest::qWait(300);
        const QString theme = voxaly::test::screenshotTheme();
        const QString name = QFileInfo(screen).baseName() + (waiting ? u"_waiting"_s : QString());
        QVERIFY(m_view->grabWindow().save(dir + u"/%1_%2.png"_s.arg(name, theme)));
    }

private:
    QQuickItem *root() const { return m_view->rootObject(); }

    bool show(const QString &screen)
    {
        m_view = voxaly::test::showScreen(screen, true);
        return m_view != nullptr;
    }

    /// Clicks the middle of the shown control that reads @p name.
    bool click(const QString &name)
    {
        QQuickItem *item = findShown(root(), name, QAccessible::Button);
        if (!item)
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    QTemporaryDir m_home;
    Presenter m_presenter; // shows what the services report, as beside the root view
    std::unique_ptr<QQuickView> m_view;
    WaitingSession *m_session = nullptr;
};

QTEST_MAIN(LandPageTest)
#include "tst_land_page.moc"
