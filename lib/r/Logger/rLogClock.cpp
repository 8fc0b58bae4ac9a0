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
    return QDateTime(QDate(now.year, now.month, now.day), QTime(now.hour, now.minute, now.second, now.millisecond),
                     QTimeZone(now.utcOffsetSeconds));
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

TrManualLogClock::TrManualLogClock(const QDateTime &ANow)
    : FNow(ANow)
{
}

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
