#include <QtTest>

#include "common_method.h"
#include "notice_queue.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

class NoticeQueueTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { NoticeQueue::instance().clear(); }

    void showsNoticesOneAfterTheOtherInOrder()
    {
        auto &queue = NoticeQueue::instance();
        QSignalSpy shown(&queue, &NoticeQueue::noticeShown);
        QElapsedTimer clock;
        clock.start();
        CommonMethod::showNotice(u"First"_s, u"one"_s);
        CommonMethod::showNotice(u"Second"_s, u"two"_s, true);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(queue.title(), u"First"_s);
        QCOMPARE(queue.pending(), 1);
        QVERIFY(!queue.atTop());

        QVERIFY(shown.wait(10000));
        // The second waits for the first's whole life: slide in, three seconds, slide out.
        QVERIFY(clock.elapsed() >= NoticeQueue::StayMs);
        QCOMPARE(shown.at(1).at(0).toString(), u"Second"_s);
        QVERIFY(queue.atTop());
        QTRY_VERIFY_WITH_TIMEOUT(!queue.isShowing(), 10000);
        QCOMPARE(shown.count(), 2);
    }

    void dismissingShowsTheNext()
    {
        auto &queue = NoticeQueue::instance();
        QSignalSpy shown(&queue, &NoticeQueue::noticeShown);
        queue.enqueue(u"A"_s, u"a"_s);
        queue.enqueue(u"B"_s, u"b"_s);
        queue.dismiss();
        QVERIFY(!queue.isShowing());
        QVERIFY(shown.wait(2000));
        QCOMPARE(queue.title(), u"B"_s);
    }

    void dismissWithNothingShowingDoesNothing()
    {
        auto &queue = NoticeQueue::instance();
        QSignalSpy changed(&queue, &NoticeQueue::currentChanged);
        queue.dismiss();
        QCOMPARE(changed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(NoticeQueueTest)
#include "tst_notice_queue.moc"
