// Local time from GetLocalTime; the offset from the zone the system reports.
#include "LocalTime.h"

#include "Win32.h"

namespace platform {

LocalTime LocalTimeNow()
{
    SYSTEMTIME utc{};
    ::GetSystemTime(&utc);
    SYSTEMTIME local{};
    TIME_ZONE_INFORMATION zone{};
    const DWORD kind = ::GetTimeZoneInformation(&zone);
    // One instant for both the fields and the offset.
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        ::GetLocalTime(&local);
    LONG bias = zone.Bias;
    if (kind == TIME_ZONE_ID_DAYLIGHT)
        bias += zone.DaylightBias;
    else if (kind == TIME_ZONE_ID_STANDARD)
        bias += zone.StandardBias;
    LocalTime now;
    now.year = local.wYear;
    now.month = local.wMonth;
    now.day = local.wDay;
    now.hour = local.wHour;
    now.minute = local.wMinute;
    now.second = local.wSecond;
    now.millisecond = local.wMilliseconds;
    now.utcOffsetSeconds = -int(bias) * 60;
    return now;
}

void PinLocalTimeZone()
{
    // Windows reads the zone from the system once per conversion call, not
    // from a zone file: nothing to pin.
}

} // namespace platform
