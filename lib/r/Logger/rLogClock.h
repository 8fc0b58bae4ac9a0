// The clock of the logging library: the wall time stamped on each message
// and a monotonic time for measuring durations. Tests install a manual clock
// so that no test has to sleep.
#pragma once

#include <QDateTime>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

class TrLogClock
{
public:
    virtual ~TrLogClock() = default;
    // Local date and time, millisecond resolution.
    virtual QDateTime Now() const;
    // Monotonic time; only differences are meaningful.
    virtual std::chrono::milliseconds Ticks() const;

    // The clock every logger starts with.
    static std::shared_ptr<const TrLogClock> System();
};

// A clock that moves only when told; both times advance together.
class TrManualLogClock : public TrLogClock
{
public:
    explicit TrManualLogClock(const QDateTime &ANow = QDateTime(QDate(2024, 5, 1), QTime(10, 15, 30, 123)));
    QDateTime Now() const override;
    std::chrono::milliseconds Ticks() const override;

    void SetNow(const QDateTime &ANow);
    void Advance(std::chrono::milliseconds ADelta);

private:
    mutable std::mutex FLock;
    QDateTime FNow;
    std::chrono::milliseconds FTicks{0};
};
