#include <QtTest>

#include "common_dialog.h"
#include "home_section.h"
#include "main_home_screen_backend.h"
#include "navigator.h"
#include "notice_queue.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

class HomeBackTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainHomeScreenBackend> home;

    void showHome(bool firstPage)
    {
        auto &navigator = Navigator::instance();
        if (firstPage)
            navigator.setFirstPage(u"MainHomeScreen"_s);
        else
            navigator.replaceAll(u"MainHomeScreen"_s);
        home = std::make_unique<MainHomeScreenBackend>();
        home->setRouteId(navigator.top()->id);
    }

private Q_SLOTS:
    void init()
    {
        NoticeQueue::instance().clear();
        while (auto *dialog = CommonDialog::instance().topDialog())
            dialog->cancel();
        Navigator::instance().reset();
        HomeSection::instance().resetForTest(0);
    }
    void cleanup() { home.reset(); }

    void selectedIndexChangesOneQueuedTaskLater()
    {
        auto &section = HomeSection::instance();
        QSignalSpy changed(&section, &HomeSection::selectedIndexChanged);
        section.setSelectedIndex(2);
        QCOMPARE(section.selectedIndex(), 0);
        QVERIFY(changed.wait(1000));
        QCOMPARE(section.selectedIndex(), 2);
        section.setSelectedIndex(2); // the selected one again changes nothing
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
    }

    void aSwitchBackBeforeTheQueuedOneLandsWins()
    {
        auto &section = HomeSection::instance();
        section.setSelectedIndex(2);
        section.setSelectedIndex(0); // before the switch to help has landed
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(section.selectedIndex(), 0);
        section.setSelectedIndex(1);
        section.setSelectedIndex(2);
        QTRY_COMPARE(section.selectedIndex(), 2);
    }

    void backOnAnotherSectionShowsTheNotes()
    {
        showHome(true);
        HomeSection::instance().resetForTest(1);
        Navigator::instance().requestBack();
        QTRY_COMPARE(HomeSection::instance().selectedIndex(), 0);
        QVERIFY(CommonDialog::instance().dialogs().isEmpty());
        QCOMPARE(Navigator::instance().depth(), 1);
    }

    void backOnTheNotesAsksToExit_cancelKeepsEverything()
    {
        showHome(true);
        Navigator::instance().requestBack();
        auto *dialog = CommonDialog::instance().topDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title, u"Exit App"_s);
        QCOMPARE(dialog->messageText(), u"Are you sure you want to exit the app?"_s);
        QCOMPARE(dialog->buttonTitle, u"Exit"_s);
        QVERIFY(dialog->showCancelButton);
        QSignalSpy closed(dialog, &DialogItem::closed);
        dialog->cancel();
        QCOMPARE(closed.count(), 1);
        QVERIFY(CommonDialog::instance().dialogs().isEmpty());
        QCOMPARE(Navigator::instance().depth(), 1);
        QCOMPARE(Navigator::instance().topRouteName(), u"/"_s);
        QCOMPARE(HomeSection::instance().selectedIndex(), 0);
    }

    void backWithTheExitQuestionOpenClosesIt()
    {
        showHome(true);
        Navigator::instance().requestBack();
        QVERIFY(CommonDialog::instance().topDialog());
        Navigator::instance().requestBack();
        QVERIFY(CommonDialog::instance().dialogs().isEmpty());
        QCOMPARE(Navigator::instance().depth(), 1);
    }

    void homeRebuiltOverTheFirstPageStillAsks()
    {
        // As after a recording was discarded: the home screen is rebuilt as the only screen.
        showHome(true);
        Navigator::instance().push(u"RecorderScreen"_s);
        Navigator::instance().replaceAll(u"MainHomeScreen"_s);
        home = std::make_unique<MainHomeScreenBackend>();
        home->setRouteId(Navigator::instance().top()->id);
        Navigator::instance().requestBack();
        QVERIFY(CommonDialog::instance().topDialog());
        QCOMPARE(CommonDialog::instance().topDialog()->title, u"Exit App"_s);
        CommonDialog::instance().topDialog()->cancel();
    }

    void homeReachedBySignInDoesNotAsk()
    {
        showHome(false);
        Navigator::instance().requestBack();
        QVERIFY(CommonDialog::instance().dialogs().isEmpty());
        QCOMPARE(Navigator::instance().depth(), 1);
    }
};

QTEST_GUILESS_MAIN(HomeBackTest)
#include "tst_home_back.moc"
