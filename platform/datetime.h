#pragma once

#include <chrono>
#include <cstdint>

namespace tickwise {

// The local date and time, read and set as one record.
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

// The moment a record names: its local fields less its UTC offset.
std::chrono::sys_seconds moment_of(const DATETIME& dt);

// The record of a moment shown at the given UTC offset (seconds east).
DATETIME datetime_at(std::chrono::sys_seconds moment, int utc_offset, int hundredths);

// Reads the clock in local time. Returns 0 or an errno value.
int DosGetDateTime(DATETIME& dt);

// Sets the clock to the moment the record names. Returns 0 or an errno value.
int DosSetDateTime(const DATETIME& dt);

// Whether the kernel reports the clock as kept synchronised (by an NTP service).
bool clock_synchronised();

}  // namespace tickwise
