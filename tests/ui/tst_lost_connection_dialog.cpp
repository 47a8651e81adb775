// The lost-connection dialog as the root view draws it over a screen: it comes up when a request
// finds no service, and whichever way the user closes it (its button or Esc), the next loss is
// shown again. Run inside scripts/with-testenv.sh.

#include <QCoroTask>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include "app_translation.h"
#include "common_dialog.h"
#include "navigator.h"
#include "network_http.h"
#include "notice_queue.h"
#include "presenter.h"
#include "screen_view.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

class LostConnectionDialogTest : public QObject
{
    Q_OBJECT

    Presenter m_presenter; // shows what the services report, as beside the root view
    std::unique_ptr<QQuickView> m_view;
    QString m_deadAddress;

    QQuickItem *root() { return m_view->rootObject(); }

    // A request to a loopback port that nobody listens on: the connection is refused.
    void loseConnection()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Connection refused"_s));
        const HttpResult result = QCoro::waitFor(NetworkHttp::instance().get(m_deadAddress));
        QVERIFY(!result.statusCode);
    }

    QQuickItem *dialogTitle()
    {
        QQuickItem *title = voxaly::test::findVisible(root(), u"dialogTitle"_s);
        return title && title->property("text").toString() == u"Connection Lost"_s ? title : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A free port, closed again: nothing answers there.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        m_deadAddress =
            u"http://127.0.0.1:"_s + QString::number(probe.serverPort()) + u"/v1/user/get-my-details"_s;
        probe.close();
        QCoro::waitFor(AppTranslation::instance().loadJson());
        voxaly::test::prepareScreens();
    }

    void init()
    {
        Navigator::instance().reset();
        NoticeQueue::instance().clear();
        Navigator::instance().setFirstPage(u"LandPage"_s);
        m_view = voxaly::test::showScreen(u"Shell/RootView.qml"_s);
        QVERIFY(m_view);
        QTRY_VERIFY(!voxaly::test::findVisible(root(), u"notice"_s));
    }

    void cleanup()
    {
        while (auto *dialog = CommonDialog::instance().topDialog())
            dialog->confirm();
        NoticeQueue::instance().clear();
        m_view.reset();
    }

    void closedDialogShowsAgainOnTheNextLoss_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("its button") << false;
        QTest::newRow("Esc") << true;
    }

    void closedDialogShowsAgainOnTheNextLoss()
    {
        QFETCH(bool, byEscape);
        loseConnection();
        QTRY_VERIFY(dialogTitle());
        QVERIFY(NetworkHttp::instance().isLostConnectionShowing());

        if (byEscape) {
            QTest::keyClick(m_view.get(), Qt::Key_Escape);
        } else {
            QQuickItem *gotIt = voxaly::test::findVisible(root(), u"dialogConfirm"_s);
            QVERIFY(gotIt);
            QCOMPARE(gotIt->property("text").toString(), u"Got it"_s);
            QVERIFY(voxaly::test::clickWhereDrawn(m_view.get(), gotIt));
        }
        QTRY_VERIFY(CommonDialog::instance().dialogs().isEmpty());
        QVERIFY(!NetworkHttp::instance().isLostConnectionShowing());
        QTRY_VERIFY(!dialogTitle());

        // The next loss is told again, in the same session.
        loseConnection();
        QTRY_VERIFY(dialogTitle());
        QCOMPARE(CommonDialog::instance().dialogs().size(), 1);
    }
};

QTEST_MAIN(LostConnectionDialogTest)
#include "tst_lost_connection_dialog.moc"
