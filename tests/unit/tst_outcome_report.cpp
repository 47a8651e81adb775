// How an action's report reaches the one waiting for it: the first telling counts, copies share
// it, and an action that ends without a word still ends the wait, with a failure.

#include <QFuture>
#include <QTest>

#include <vector>

#include "outcome.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

class OutcomeReportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstTellingCounts_data()
    {
        QTest::addColumn<QList<bool>>("tellings"); // ok of each telling, in order; messages "1", "2"…
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("one success") << QList<bool>{true} << true << u"1"_s;
        QTest::newRow("one failure") << QList<bool>{false} << false << u"1"_s;
        QTest::newRow("success, then a failure") << QList<bool>{true, false} << true << u"1"_s;
        QTest::newRow("failure, then a success") << QList<bool>{false, true} << false << u"1"_s;
    }

    void firstTellingCounts()
    {
        QFETCH(QList<bool>, tellings);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        std::vector<Outcome> received;
        {
            OutcomeReport report([&received](Outcome outcome) { received.push_back(outcome); });
            // Told through copies, as an action hands its report on to the steps it takes.
            std::vector<OutcomeReport> copies(tellings.size(), report);
            for (qsizetype i = 0; i < tellings.size(); ++i)
                copies[std::size_t(i)].tell({tellings.at(i), QString::number(i + 1)});
        }
        QCOMPARE(received.size(), std::size_t(1));
        QCOMPARE(received.front().ok, ok);
        QCOMPARE(received.front().message, message);
    }

    void silenceEndsTheWaitWithAFailure()
    {
        auto [report, outcome] = OutcomeReport::awaitable();
        QVERIFY(!outcome.isFinished());
        {
            const OutcomeReport dropped = std::move(report);
            QVERIFY(dropped.isListened());
        }
        QVERIFY(outcome.isFinished());
        const Outcome told = outcome.result();
        QVERIFY(!told.ok);
        QVERIFY(!told.message.isEmpty());
    }

    void awaitedOutcomeArrives()
    {
        auto [report, outcome] = OutcomeReport::awaitable();
        report.succeeded(u"Recording started."_s);
        QVERIFY(outcome.isFinished());
        const Outcome told = outcome.result();
        QVERIFY(told.ok);
        QCOMPARE(told.message, u"Recording started."_s);
    }

    void defaultReportTellsNoOne()
    {
        const OutcomeReport nobody;
        QVERIFY(!nobody.isListened());
        nobody.failed(u"ignored"_s); // must neither crash nor reach anyone
    }
};

QTEST_GUILESS_MAIN(OutcomeReportTest)
#include "tst_outcome_report.moc"
