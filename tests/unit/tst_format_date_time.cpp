#include <QtTest>

#include "common_method.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

class FormatDateTimeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void format_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("afternoon") << QDateTime(QDate(2025, 3, 5), QTime(14, 7))
                                   << u"March 05, 2025 • 02:07 PM"_s;
        QTest::newRow("just after midnight")
            << QDateTime(QDate(2025, 1, 9), QTime(0, 5)) << u"January 09, 2025 • 12:05 AM"_s;
        QTest::newRow("half past noon")
            << QDateTime(QDate(2025, 12, 31), QTime(12, 30)) << u"December 31, 2025 • 12:30 PM"_s;
        QTest::newRow("no time-zone conversion")
            << QDateTime(QDate(2025, 7, 1), QTime(23, 59), Qt::UTC) << u"July 01, 2025 • 11:59 PM"_s;
    }

    void format()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, expected);
        QCOMPARE(CommonMethod::formatDateTime(value), expected);
    }

    void englishWhateverTheLocale()
    {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(CommonMethod::formatDateTime(QDateTime(QDate(2025, 5, 2), QTime(9, 1))),
                 u"May 02, 2025 • 09:01 AM"_s);
        QLocale::setDefault(previous);
    }

    void absentMeansNow()
    {
        const QString before = CommonMethod::formatDateTime(QDateTime::currentDateTime());
        const QString now = CommonMethod::formatDateTime();
        const QString after = CommonMethod::formatDateTime(QDateTime::currentDateTime());
        QVERIFY(now == before || now == after);
    }
};

QTEST_GUILESS_MAIN(FormatDateTimeTest)
#include "tst_format_date_time.moc"
