// Date-times as the system stores them: days since 1899-12-30 as a double,
// the fraction being the time of day, local time. Before the origin the whole
// days are negative and the time of day still counts forward (-1.25 is
// 1899-12-29 06:00).
#pragma once

#include <QDateTime>

using TDateTime = double;

// One day, hour, minute, second and millisecond as parts of a TDateTime.
inline constexpr double cDay = 1.0;
inline constexpr double cHour = 1.0 / 24.0;
inline constexpr double cMinute = 1.0 / 1440.0;
inline constexpr double cSecond = 1.0 / 86400.0;
inline constexpr double cMilliSecond = 1.0 / 86400000.0;

// The date origin, 1899-12-30.
QDate DateTimeOrigin();

// A local date and time as a TDateTime (to the millisecond).
TDateTime ToDateTime(const QDateTime &AValue);
TDateTime ToDateTime(const QDate &ADate, const QTime &ATime = QTime(0, 0));

// A TDateTime as a local date and time, rounded to the millisecond. Not
// valid for values outside the range QDate can hold or not finite.
QDateTime FromDateTime(TDateTime AValue);

// The whole days and the time of day in milliseconds of AValue, rounded to
// the millisecond (a value just below midnight rounds up to the next day).
struct TDateTimeParts
{
    double Days = 0;  // whole days, negative before the origin
    qint64 MSecs = 0; // 0 .. 86399999
};
TDateTimeParts SplitDateTime(TDateTime AValue);
