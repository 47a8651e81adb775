/*
 * Turns ISO-8601 text into a moment and back. parse matches the text against one pattern, checks
 * the date and time fields, applies the zone and splits the fraction: whole milliseconds go into
 * the QDateTime, the remaining 0 to 999 microseconds into m_extraMicros. toIsoString and
 * toMicrosSinceEpoch join the two parts again, and the zone conversions carry the microseconds
 * over unchanged.
 */
#include "date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace voxaly {

DateTime::DateTime(QDateTime dateTime, int extraMicros)
    : m_dateTime(std::move(dateTime)), m_extraMicros(extraMicros)
{
}

std::optional<DateTime> DateTime::parse(const QString &text)
{
    // Hyphens and colons are optional, so 20240115 also matches: the year group first takes all
    // eight digits, then gives back four for month and day.
    static const QRegularExpression pattern(
        uR"(^([+-]?\d{4,9})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s?(?:(Z|z)|([+-])(\d\d)(?::?(\d\d))?)?)?$)"_s);
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();

    qint64 micros = 0;
    if (const QString fraction = m.captured(7); !fraction.isEmpty()) {
        // Digits beyond microseconds are rounded away.
        QString digits = fraction.left(7).leftJustified(7, u'0');
        // Seven digits are kept and the last one rounds: .1234567 gives 123457. A fraction of
        // .9999996 gives 1000000, a full second, which addMSecs below carries into the time.
        micros = (digits.toLongLong() + 5) / 10;
    }

    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    const bool utc = !m.captured(8).isEmpty();
    const bool offset = !m.captured(9).isEmpty();
    QDateTime value;
    if (utc || offset) {
        value = QDateTime(date, time, Qt::UTC);
        if (offset) {
            const int sign = m.captured(9) == u"-"_s ? -1 : 1;
            const int seconds = sign * (m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60);
            // For 12:00+05:30 this takes away 19800 seconds and yields 06:30 UTC. Missing offset
            // minutes count as 0.
            value = value.addSecs(-seconds);
        }
    } else {
        value = QDateTime(date, time, Qt::LocalTime);
        if (!value.isValid()) {
            // A time that the clocks skip when daylight saving starts: read with the offset in
            // force before the change, as a browser does, it names the moment just after it.
            const int before = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
            // With an offset of -5 hours before the change, a skipped 02:30 becomes 07:30 UTC,
            // which local time then shows as 03:30.
            value = QDateTime(date, time, Qt::UTC).addSecs(-before).toLocalTime();
        }
    }
    value = value.addMSecs(micros / 1000);
    // Past QDateTime's range of some 292 million years.
    if (!value.isValid())
        return std::nullopt;
    return DateTime(value, int(micros % 1000));
}

QString DateTime::toIsoString() const
{
    if (!m_dateTime.isValid())
        return {};
    const QDate date = m_dateTime.date();
    const QTime time = m_dateTime.time();
    const int year = date.year();
    QString yearText;
    if (year >= 0 && year <= 9999)
        yearText = QString::number(year).rightJustified(4, u'0');
    else
        yearText = (year < 0 ? u"-"_s : u"+"_s) + QString::number(std::abs(year)).rightJustified(6, u'0');

    QString text = yearText + u'-' + QString::number(date.month()).rightJustified(2, u'0') + u'-' +
                   QString::number(date.day()).rightJustified(2, u'0') + u'T' +
                   QString::number(time.hour()).rightJustified(2, u'0') + u':' +
                   QString::number(time.minute()).rightJustified(2, u'0') + u':' +
                   QString::number(time.second()).rightJustified(2, u'0') + u'.' +
                   QString::number(time.msec()).rightJustified(3, u'0');
    if (m_extraMicros != 0)
        text += QString::number(m_extraMicros).rightJustified(3, u'0');
    if (isUtc())
        text += u'Z';
    return text;
}

DateTime DateTime::toLocalTime() const
{
    return DateTime(m_dateTime.toLocalTime(), m_extraMicros);
}

DateTime DateTime::toUtc() const
{
    return DateTime(m_dateTime.toUTC(), m_extraMicros);
}

qint64 DateTime::toMicrosSinceEpoch() const
{
    // The extra microseconds count forward before the epoch too: 1969-12-31T23:59:59.999500Z is -1
    // ms plus 500, which gives -500.
    return m_dateTime.toMSecsSinceEpoch() * 1000 + m_extraMicros;
}

} // namespace voxaly
