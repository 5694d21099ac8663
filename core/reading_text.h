#pragma once

// The text of a reading of a trusted clock: the true time typed from it
// (--reading) or the offset seen by eye (--behind), each with an optional
// uncertainty.
// Pure: no files, no heap, no exceptions. Times are in the local time of TZ,
// through the C library's calendar.

#include <cstddef>
#include <cstdint>

namespace tickwise {

inline constexpr double READING_SIGMA = 0.3;  // seconds: a typed time, by default
inline constexpr double BEHIND_SIGMA = 1.0;   // seconds: an offset seen by eye, by default
inline constexpr double MAX_SIGMA = 1e6;      // seconds, inclusive
// Seconds, inclusive: no reading is finer, and a smaller one would weigh
// past what the fit can hold.
inline constexpr double MIN_SIGMA = 0.01;

// What a reading's text gave.
struct ReadingText {
    enum Status { Ok, NotATime, NoSuchDate } status = NotATime;
    std::int64_t seconds = 0;  // the true time, seconds since 1970 (Ok)
    long nanoseconds = 0;      // its fraction, 0 to 999999999
    double sigma = 0.0;        // the uncertainty given after it, else the default; seconds
};

// "YYYY-MM-DD HH:MM:SS[.d...]", or "HH:MM:SS[.d...]" nearest the clock `now`
// (seconds since 1970) on yesterday's, today's or tomorrow's local date, and
// within half a day of it; in a repeated local hour, the pass nearer the
// clock. In the local time of TZ. Blanks around it and
// between date and time; the month, day and hour may have one digit. After it
// optionally "±S" (UTF-8) or "+-S", blanks allowed around the sign, S a
// decimal with '.' or ','; default_sigma without one. Up to 9 fraction digits
// are kept, the rest dropped.
//   NotATime: anything else left over, a field of the time out of its range
//   (hours 0-23, minutes and seconds 0-59: no leap second can be typed), a
//   sigma under MIN_SIGMA or over MAX_SIGMA, a moment before 1970.
//   NoSuchDate: a month not 1-12, a day not in its month, or a local time a
//   spring-forward skips (an undated one: none within half a day). Of a
//   dated autumn hour that happens twice, the first.
ReadingText parse_reading_time(const char* text, std::int64_t now, double default_sigma);

// Whether parse_reading_time would read `text` at all: its form, each field
// of the time within its range and the uncertainty; not the date against the
// calendar or the zone, nor the moment before 1970. Reads no clock or zone.
bool reading_time_well_formed(const char* text, double default_sigma);

// "SECONDS[±S]" for --behind, how far the clock is behind (negative: ahead):
// a decimal with '.' or ',', one optional sign directly before its digits
// ("27", "-3,5", "+0.25 ±2"), blanks around; the uncertainty as above. Not ok
// without a number, with anything left over, with |seconds| not finite, or
// with a sigma not positive or over MAX_SIGMA.
struct OffsetText {
    bool ok = false;
    double seconds = 0.0;
    double sigma = 0.0;
};
OffsetText parse_offset(const char* text, double default_sigma);



}  // namespace tickwise
