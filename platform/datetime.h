#pragma once

// The system's date and time services: the system clock, the local date and
// time of a moment as one record, a sleep, and the step of the system clock.

#include <cstdint>

namespace tickwise {

inline constexpr std::int64_t NANOS_PER_SECOND = 1'000'000'000;

// A reading of the system clock (CLOCK_REALTIME).
struct Instant {
    std::int64_t seconds = 0;  // since 1970-01-01 00:00:00 UTC
    long nanoseconds = 0;      // in [0, 1 s)
};

// The date and time of a moment as one record, from the C library's
// localtime_r or gmtime_r.
struct DATETIME {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    int day = 1;
    int month = 1;       // 1 is January
    int year = 1970;
    int utc_offset = 0;  // seconds east of UTC
    int weekday = 4;     // 0 is Sunday
    int yearday = 0;     // 0 is January 1st
};

// Reads the system clock. Returns 0 or an errno value.
int read_system_clock(Instant& now);

// The record of a moment (seconds since 1970) in the local time of TZ, or in
// UTC. Returns 0 or an errno value.
int local_datetime(std::int64_t moment, DATETIME& dt);
int utc_datetime(std::int64_t moment, DATETIME& dt);

// The moment (seconds since 1970) of a record's date and time, read as UTC
// or as the local time of TZ. Returns 0 or an errno value.
int moment_of(const DATETIME& dt, bool local, std::int64_t& moment);

// Sleeps for a span of the monotonic clock, in nanoseconds. Returns 0 or an errno value.
int sleep_nanoseconds(std::int64_t nanoseconds);

// Steps the system clock forward by whole seconds from wherever it is, so no
// part of its sub-second is lost. Returns 0 or an errno value.
int step_system_clock(std::int64_t seconds);

// Sets the system clock by `nanoseconds` from wherever it is, forward or back
// (negative), to the nanosecond. Returns 0 or an errno value.
int set_system_clock_by(std::int64_t nanoseconds);

// Whether this process holds the right to set the clock (CAP_SYS_TIME).
bool may_set_clock();

// Whether the kernel reports the clock as kept synchronised (by an NTP service).
bool clock_synchronised();

}  // namespace tickwise
