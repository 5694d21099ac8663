#pragma once

// The system's date and time services: the present, the local date and time
// as one record, the fine clock and the local offset, a sleep, and the step
// of the system clock.

#include <cstdint>

namespace tickwise {

// The local date and time, read as one record.
struct DATETIME {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    int day = 1;
    int month = 1;
    int year = 1970;
    int utc_offset = 0;  // seconds east of UTC of the local time, as read
    int weekday = 4;     // 0 is Sunday
};

// The present calendar time, in seconds since 1970-01-01 00:00:00 UTC.
// Returns 0 or an errno value.
int present_time(std::int64_t& now);

// Reads the clock in local time. Returns 0 or an errno value.
int DosGetDateTime(DATETIME& dt);

// The system clock (CLOCK_REALTIME): seconds since 1970 and nanoseconds.
// Returns 0 or an errno value.
int read_system_clock(std::int64_t& seconds, long& nanoseconds);

// The UTC offset of the local time (TZ) at a moment, in seconds east.
// Returns 0 or an errno value.
int local_utc_offset(std::int64_t seconds, int& offset);

// Sleeps for a span of the monotonic clock, in nanoseconds. Returns 0 or an errno value.
int sleep_nanoseconds(std::int64_t nanoseconds);

// Steps the system clock forward by whole seconds from wherever it is, so no
// part of its sub-second is lost. Returns 0 or an errno value.
int step_system_clock(std::int64_t seconds);

// Whether this process holds the right to set the clock (CAP_SYS_TIME).
bool may_set_clock();

// Whether the kernel reports the clock as kept synchronised (by an NTP service).
bool clock_synchronised();

}  // namespace tickwise
