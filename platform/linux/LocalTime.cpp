// Local time through localtime_r, which (unlike tzset) does not reload the
// time zone file on each call.
#include "LocalTime.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace platform {

LocalTime LocalTimeNow()
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    const auto seconds = static_cast<std::time_t>(sinceEpoch / 1000);
    // Calls within the same second share one conversion (per thread, so no lock).
    thread_local std::time_t cachedSecond = -1;
    thread_local LocalTime cached;
    if (seconds != cachedSecond) {
        std::tm local{};
        if (localtime_r(&seconds, &local) == nullptr)
            return LocalTime();
        cached.year = local.tm_year + 1900;
        cached.month = local.tm_mon + 1;
        cached.day = local.tm_mday;
        cached.hour = local.tm_hour;
        cached.minute = local.tm_min;
        cached.second = local.tm_sec;
        cached.utcOffsetSeconds = static_cast<int>(local.tm_gmtoff);
        cachedSecond = seconds;
    }
    LocalTime result = cached;
    result.millisecond = static_cast<int>(sinceEpoch % 1000);
    return result;
}

void PinLocalTimeZone()
{
    // With TZ unset glibc checks /etc/localtime again at every conversion;
    // naming the same file makes it load the zone once.
    setenv("TZ", ":/etc/localtime", 0);
}

} // namespace platform
