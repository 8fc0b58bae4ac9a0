/*
 * Converts between Qt dates and day counts by handling whole days and time of day separately.
 */
#include "rDateTime.h"

#include <cmath>

QDate DateTimeOrigin()
{
    return QDate(1899, 12, 30);
}

TDateTime ToDateTime(const QDate &ADate, const QTime &ATime)
{
    const double days = static_cast<double>(DateTimeOrigin().daysTo(ADate));
    const double fraction = (ATime.isValid() ? ATime.msecsSinceStartOfDay() : 0) / 86400000.0;
    // Before the origin the fraction is subtracted, since only its size gives the time: 1899-12-28
    // at 18:00 is -2 and 0.75, hence -2.75.
    return days >= 0 ? days + fraction : days - fraction;
}

TDateTime ToDateTime(const QDateTime &AValue)
{
    const QDateTime local = AValue.toLocalTime();
    return ToDateTime(local.date(), local.time());
}

TDateTimeParts SplitDateTime(TDateTime AValue)
{
    TDateTimeParts parts;
    if (!std::isfinite(AValue))
        return parts;
    const double whole = std::trunc(AValue);
    double msecs = std::round(std::fabs(AValue - whole) * 86400000.0);
    double days = whole;
    // Rounding can fill the day: -1.9999999999 gives 86400000 ms, which becomes day 0 at 0 ms.
    if (msecs >= 86400000.0) {
        msecs -= 86400000.0;
        days += 1.0; // the time of day runs forward on both sides of the origin
    }
    parts.Days = days;
    parts.MSecs = static_cast<qint64>(msecs);
    return parts;
}

QDateTime FromDateTime(TDateTime AValue)
{
    // The bound also keeps the cast of the day count in range.
    if (!std::isfinite(AValue) || std::fabs(AValue) > 1e9)
        return {};
    const TDateTimeParts parts = SplitDateTime(AValue);
    const QDate date = DateTimeOrigin().addDays(static_cast<qint64>(parts.Days));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(parts.MSecs)));
}
