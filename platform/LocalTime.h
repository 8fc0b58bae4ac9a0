// The current local date and time, cheaply enough to stamp every log line.
#pragma once

namespace platform {

struct LocalTime
{
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int utcOffsetSeconds = 0; // local time minus UTC
};

// The time zone is loaded once per process, not on every call.
LocalTime LocalTimeNow();

// Makes every later local-time conversion of the process (the zip library
// turns each entry's time into local time) use the zone it has loaded, not
// look for a changed zone file at each call. Call first in main, before any
// thread starts; a zone set by the user stays.
void PinLocalTimeZone();

} // namespace platform
