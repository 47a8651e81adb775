// The levels a recorder display keeps: never more than its capacity, oldest first, the values
// as pushed, and rows that move (not reset) as new levels arrive, under the model tester.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "level_history_model.h"

using namespace voxaly;

namespace {
QList<double> levels(const LevelHistoryModel &model)
{
    QList<double> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row).data(LevelHistoryModel::LevelRole).toDouble();
    return out;
}

// The levels -1, -2, … -n: each distinct, so that order and values both show.
QList<double> sequence(int first, int last)
{
    QList<double> out;
    for (int i = first; i <= last; ++i)
        out << -double(i);
    return out;
}
} // namespace

class LevelHistoryModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsTheNewestUpToCapacity_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("pushes");
        QTest::newRow("none yet") << 30 << 0;
        QTest::newRow("fewer than capacity") << 30 << 7;
        QTest::newRow("exactly capacity") << 30 << 30;
        QTest::newRow("one past capacity") << 30 << 31;
        QTest::newRow("an hour at 20 a second") << 30 << 72000;
        QTest::newRow("capacity one") << 1 << 5;
        QTest::newRow("no capacity drops everything") << 0 << 5;
    }

    void keepsTheNewestUpToCapacity()
    {
        QFETCH(int, capacity);
        QFETCH(int, pushes);
        LevelHistoryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setCapacity(capacity);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        for (int i = 1; i <= pushes; ++i)
            model.push(-double(i));
        const int kept = std::min(capacity, pushes);
        QCOMPARE(model.rowCount(), kept);
        QCOMPARE(model.count(), kept);
        QCOMPARE(levels(model), sequence(pushes - kept + 1, pushes));
        QCOMPARE(resets.count(), 0);
    }

    // A view keeps the delegates of the levels it already shows: they move one row towards the
    // oldest as a level arrives, rather than being rebuilt or refilled with other values.
    void rowsMoveAsALevelArrives()
    {
        LevelHistoryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setCapacity(4);
        for (int i = 1; i <= 6; ++i)
            model.push(-double(i));
        const QPersistentModelIndex newest = model.index(3);
        const QPersistentModelIndex oldest = model.index(0);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counts(&model, &LevelHistoryModel::countChanged);
        model.push(-7);
        QVERIFY(newest.isValid());
        QCOMPARE(newest.row(), 2);
        QCOMPARE(newest.data(LevelHistoryModel::LevelRole).toDouble(), -6.0);
        QVERIFY(!oldest.isValid());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(counts.count(), 0);
        QCOMPARE(levels(model), sequence(4, 7));
    }

    void capacityChangeKeepsTheNewest_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("pushesAfter");
        QTest::addColumn<QList<double>>("expected");
        // Ten levels pushed before the change: -1 … -10.
        QTest::newRow("shrink drops the oldest") << 6 << 3 << 0 << sequence(8, 10);
        QTest::newRow("shrink then fill") << 6 << 3 << 2 << sequence(10, 12);
        QTest::newRow("grow keeps all and takes more") << 4 << 6 << 3 << sequence(8, 13);
        QTest::newRow("to none") << 6 << 0 << 2 << QList<double>{};
        QTest::newRow("negative counts as none") << 6 << -3 << 2 << QList<double>{};
        QTest::newRow("unchanged") << 6 << 6 << 1 << sequence(6, 11);
    }

    void capacityChangeKeepsTheNewest()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(int, pushesAfter);
        QFETCH(QList<double>, expected);
        LevelHistoryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setCapacity(before);
        for (int i = 1; i <= 10; ++i)
            model.push(-double(i));
        model.setCapacity(after);
        QCOMPARE(model.capacity(), std::max(after, 0));
        for (int i = 11; i < 11 + pushesAfter; ++i)
            model.push(-double(i));
        QCOMPARE(levels(model), expected);
        QCOMPARE(model.count(), int(expected.size()));
    }
};

QTEST_GUILESS_MAIN(LevelHistoryModelTest)
#include "tst_level_history_model.moc"
