// Local time through localtime_r, which (unlike tzset) does not reload the
// time zone file on each call.
#include "LocalTime.h"

#include <chrono>
#include <ctime>

namespace platform {

LocalTime LocalTimeNow()
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    const auto seconds = static_cast<std::time_t>(sinceEpoch / 1000);
    std::tm local{};
    LocalTime result;
    if (localtime_r(&seconds, &local) == nullptr)
        return result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    result.millisecond = static_cast<int>(sinceEpoch % 1000);
    result.utcOffsetSeconds = static_cast<int>(local.tm_gmtoff);
    return result;
}

} // namespace platform
