#include <QtTest>

#include "common_dialog.h"
#include "navigator.h"
#include "notice_queue.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

class NavigatorTest : public QObject
{
    Q_OBJECT

    static QStringList names()
    {
        QStringList out;
        for (const auto &route : Navigator::instance().stack())
            out << route.name;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        NoticeQueue::instance().clear();
        while (auto *dialog = CommonDialog::instance().topDialog())
            dialog->cancel();
        Navigator::instance().reset();
        Navigator::instance().setFirstPage(u"MainHomeScreen"_s);
    }

    void operations_data()
    {
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("push") << QStringList{u"push LandPage"_s} << QStringList{u"/"_s, u"/LandPage"_s};
        QTest::newRow("push same type as top does nothing")
            << QStringList{u"push LandPage"_s, u"push LandPage"_s} << QStringList{u"/"_s, u"/LandPage"_s};
        QTest::newRow("push same type as a lower screen")
            << QStringList{u"push LandPage"_s, u"push RecorderScreen"_s, u"push LandPage"_s}
            << QStringList{u"/"_s, u"/LandPage"_s, u"/RecorderScreen"_s, u"/LandPage"_s};
        QTest::newRow("replace") << QStringList{u"push LandPage"_s, u"replace RecorderScreen"_s}
                                 << QStringList{u"/"_s, u"/RecorderScreen"_s};
        QTest::newRow("replace same type does nothing")
            << QStringList{u"push LandPage"_s, u"replace LandPage"_s} << QStringList{u"/"_s, u"/LandPage"_s};
        QTest::newRow("replace all, even the same type")
            << QStringList{u"push LandPage"_s, u"replaceAll LandPage"_s} << QStringList{u"/LandPage"_s};
        QTest::newRow("back") << QStringList{u"push LandPage"_s, u"back"_s} << QStringList{u"/"_s};
        QTest::newRow("back on the only screen does nothing")
            << QStringList{u"back"_s} << QStringList{u"/"_s};
    }

    void operations()
    {
        QFETCH(QStringList, ops);
        QFETCH(QStringList, expected);
        auto &navigator = Navigator::instance();
        for (const QString &op : ops) {
            const QString verb = op.section(u' ', 0, 0);
            const QString screen = op.section(u' ', 1);
            if (verb == u"push"_s)
                navigator.push(screen);
            else if (verb == u"replace"_s)
                navigator.replace(screen);
            else if (verb == u"replaceAll"_s)
                navigator.replaceAll(screen);
            else
                navigator.back();
        }
        QCOMPARE(names(), expected);
    }

    void replaceAllOfTheShowingTypeRebuildsIt()
    {
        auto &navigator = Navigator::instance();
        navigator.replaceAll(u"MainHomeScreen"_s);
        const int before = navigator.top()->id;
        QSignalSpy reset(&navigator, &Navigator::stackReset);
        navigator.replaceAll(u"MainHomeScreen"_s);
        QCOMPARE(reset.count(), 1);
        QVERIFY(navigator.top()->id != before);
    }

    void backWithANoticeOnlyDismissesIt()
    {
        auto &navigator = Navigator::instance();
        navigator.push(u"LandPage"_s);
        NoticeQueue::instance().enqueue(u"Error"_s, u"Something"_s);
        QVERIFY(NoticeQueue::instance().isShowing());
        navigator.back();
        QVERIFY(!NoticeQueue::instance().isShowing());
        QCOMPARE(names(), (QStringList{u"/"_s, u"/LandPage"_s}));
    }

    void anOpenDialogIsTheTop()
    {
        auto &navigator = Navigator::instance();
        bool cancelled = false;
        CommonDialog::Options options;
        options.onCancel = [&] { cancelled = true; };
        auto task = CommonDialog::show(u"OK"_s, u"Message"_s, {}, u"Title"_s, options);
        QCOMPARE(navigator.depth(), 2);
        QVERIFY(navigator.isDialogOpen());
        // Pushing the top's type over a dialog is allowed: the top is the dialog.
        QVERIFY(navigator.push(u"MainHomeScreen"_s));
        navigator.back();
        navigator.back(); // closes the dialog without running an action
        QVERIFY(!navigator.isDialogOpen());
        QVERIFY(CommonDialog::instance().dialogs().isEmpty());
        QVERIFY(!cancelled);
        QCOMPARE(names(), QStringList{u"/"_s});
    }

    void replacingAScreenClosesItsDialogs_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("replace") << u"replace"_s << QStringList{u"/"_s, u"/LandPage"_s, u"/dialog"_s};
        QTest::newRow("replace all") << u"replaceAll"_s << QStringList{u"/LandPage"_s, u"/dialog"_s};
    }

    void replacingAScreenClosesItsDialogs()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        auto &navigator = Navigator::instance();
        navigator.push(u"RecorderScreen"_s);
        // A question about the screen below it, and a message about the application.
        auto question = CommonDialog::show(u"Logout"_s, u"Sure?"_s, {}, u"Question"_s);
        CommonDialog::Options keep;
        keep.keepAcrossScreens = true;
        auto message = CommonDialog::show(u"Got it"_s, u"Offline"_s, {}, u"Message"_s, keep);
        QCOMPARE(CommonDialog::instance().dialogs().size(), 2);

        if (operation == u"replace"_s)
            QVERIFY(navigator.replace(u"LandPage"_s));
        else
            navigator.replaceAll(u"LandPage"_s);

        // The question went with its screen; nothing stays open that the stack does not know.
        QCOMPARE(CommonDialog::instance().dialogs().size(), 1);
        QCOMPARE(CommonDialog::instance().topDialog()->title, u"Message"_s);
        QCOMPARE(names(), expected);
        QCOMPARE(navigator.top()->id, CommonDialog::instance().topDialog()->routeId);
        CommonDialog::instance().topDialog()->confirm();
        QCOMPARE(names(), expected.mid(0, expected.size() - 1));
    }

    void popScreenLeavesNoticesAndDialogs()
    {
        auto &navigator = Navigator::instance();
        navigator.push(u"RecorderScreen"_s);
        NoticeQueue::instance().enqueue(u"Error"_s, u"The service broke."_s);
        CommonDialog::Options keep;
        keep.keepAcrossScreens = true;
        auto message = CommonDialog::show(u"Got it"_s, u"Offline"_s, {}, u"Lost"_s, keep);
        navigator.popScreen();
        QVERIFY(NoticeQueue::instance().isShowing());
        QCOMPARE(names(), (QStringList{u"/"_s, u"/dialog"_s}));
        navigator.popScreen(); // the first page stays
        QCOMPARE(names(), (QStringList{u"/"_s, u"/dialog"_s}));
    }

    void screensWithoutAViewAreRefused_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("screen");
        for (const QString &operation : {u"push"_s, u"replace"_s, u"replaceAll"_s}) {
            QTest::addRow("%s unknown", qPrintable(operation)) << operation << u"NoSuchScreen"_s;
            // A home section has a view file but is no screen of its own.
            QTest::addRow("%s section", qPrintable(operation)) << operation << u"HelpScreen"_s;
        }
    }

    void screensWithoutAViewAreRefused()
    {
        QFETCH(QString, operation);
        QFETCH(QString, screen);
        auto &navigator = Navigator::instance();
        navigator.push(u"LandPage"_s);
        QVERIFY(!navigator.hasScreen(screen));
        QSignalSpy changed(&navigator, &Navigator::stackChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(screen + u".*no view"_s));
        if (operation == u"push"_s)
            QVERIFY(!navigator.push(screen));
        else if (operation == u"replace"_s)
            QVERIFY(!navigator.replace(screen));
        else
            navigator.replaceAll(screen);
        QCOMPARE(names(), (QStringList{u"/"_s, u"/LandPage"_s}));
        QCOMPARE(changed.count(), 0);
    }

    // The names the screen table lists are the ones navigation accepts.
    void listedScreensHaveAView()
    {
        const QStringList screens = Navigator::screens();
        QVERIFY(screens.contains(u"RecorderScreen"_s));
        for (const QString &screen : screens)
            QVERIFY2(Navigator::instance().hasScreen(screen), qPrintable(screen));
    }

    void requestBackAsksTheTopScreen()
    {
        auto &navigator = Navigator::instance();
        navigator.push(u"LandPage"_s);
        int asked = 0;
        navigator.setWillPopHandler(navigator.top()->id, [&] {
            ++asked;
            return false;
        });
        navigator.requestBack();
        QCOMPARE(asked, 1);
        QCOMPARE(navigator.depth(), 2);
        navigator.back(); // a plain back does not ask
        QCOMPARE(asked, 1);
        QCOMPARE(navigator.depth(), 1);
    }
};

QTEST_GUILESS_MAIN(NavigatorTest)
#include "tst_navigator.moc"
