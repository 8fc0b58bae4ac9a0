// The system clock and a manual clock for tests.
#include "rLogClock.h"

#include "LocalTime.h"

#include <QTimeZone>

// QDateTime::currentDateTime() makes the C library reload the time zone on
// every call, which costs microseconds per log line. The result keeps the
// local fields together with their UTC offset.
QDateTime TrLogClock::Now() const
{
    const platform::LocalTime now = platform::LocalTimeNow();
    const QDate date(now.year, now.month, now.day);
    const QTime time(now.hour, now.minute, now.second, now.millisecond);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // A fixed offset without a time-zone backend behind it.
    return QDateTime(date, time, QTimeZone::fromSecondsAheadOfUtc(now.utcOffsetSeconds));
#else
    return QDateTime(date, time, Qt::OffsetFromUTC, now.utcOffsetSeconds);
#endif
}

std::chrono::milliseconds TrLogClock::Ticks() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::shared_ptr<const TrLogClock> TrLogClock::System()
{
    static const auto clock = std::make_shared<const TrLogClock>();
    return clock;
}

TrManualLogClock::TrManualLogClock(const QDateTime &ANow) : FNow(ANow) {}

QDateTime TrManualLogClock::Now() const
{
    std::lock_guard guard(FLock);
    return FNow;
}

std::chrono::milliseconds TrManualLogClock::Ticks() const
{
    std::lock_guard guard(FLock);
    return FTicks;
}

void TrManualLogClock::SetNow(const QDateTime &ANow)
{
    std::lock_guard guard(FLock);
    FNow = ANow;
}

void TrManualLogClock::Advance(std::chrono::milliseconds ADelta)
{
    std::lock_guard guard(FLock);
    FNow = FNow.addMSecs(ADelta.count());
    FTicks += ADelta;
}
