#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace voxaly {

/// A moment with microsecond precision, held either in UTC or in local time.
/// QDateTime stops at milliseconds, so the three further digits are kept beside it.
class DateTime
{
public:
    DateTime() = default;
    /// @p dateTime must be in UTC or local time; @p extraMicros is 0..999.
    explicit DateTime(QDateTime dateTime, int extraMicros = 0);

    /// Reads ISO-8601 text: a date (a year of up to nine digits, as toIsoString writes any
    /// moment QDateTime holds), `T` or a blank, a time with an optional fraction and an
    /// optional `Z` or ±hh:mm offset. Text with a zone designator gives a moment held in UTC,
    /// text without one a moment in local time. Nothing when the text is not of that form.
    static std::optional<DateTime> parse(const QString &text);

    /// YYYY-MM-DDTHH:MM:SS.mmm, three more digits when the microseconds are not zero,
    /// and `Z` when the moment is held in UTC.
    QString toIsoString() const;

    DateTime toLocalTime() const;
    DateTime toUtc() const;

    bool isValid() const { return m_dateTime.isValid(); }
    bool isUtc() const { return m_dateTime.timeSpec() == Qt::UTC; }
    const QDateTime &dateTime() const { return m_dateTime; }
    int extraMicros() const { return m_extraMicros; }
    /// Microseconds since the epoch.
    qint64 toMicrosSinceEpoch() const;

    /// Same moment and same zone kind (UTC or local).
    friend bool operator==(const DateTime &a, const DateTime &b)
    {
        return a.isUtc() == b.isUtc() && a.toMicrosSinceEpoch() == b.toMicrosSinceEpoch();
    }

private:
    QDateTime m_dateTime;
    int m_extraMicros = 0;
};

} // namespace voxaly
