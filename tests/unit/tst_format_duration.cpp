// The recording clock's text.

#include <QTest>

#include "recorder_controller.h"

using namespace Qt::StringLiterals;
using voxaly::RecorderController;

class FormatDurationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void format_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0 << u"00:00"_s;
        QTest::newRow("under a minute") << 59 << u"00:59"_s;
        QTest::newRow("one minute") << 60 << u"01:00"_s;
        QTest::newRow("minute and seconds") << 75 << u"01:15"_s;
        QTest::newRow("an hour has no field") << 3600 << u"60:00"_s;
        QTest::newRow("three-digit minutes") << 6005 << u"100:05"_s;
    }

    void format()
    {
        QFETCH(int, seconds);
        QFETCH(QString, expected);
        QCOMPARE(RecorderController::formatDuration(seconds), expected);
    }
};

QTEST_GUILESS_MAIN(FormatDurationTest)
#include "tst_format_duration.moc"
