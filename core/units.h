#pragma once

// The units every part counts in, and the conversions between them, named once.

#include <cstdint>

#include "platform/datetime.h"  // NANOS_PER_SECOND

namespace tickwise {

inline constexpr std::int64_t SECONDS_A_DAY = 86400;

constexpr double seconds_of(std::int64_t nanoseconds) {
    return static_cast<double>(nanoseconds) / static_cast<double>(NANOS_PER_SECOND);
}
constexpr std::int64_t nanoseconds_of(std::int64_t seconds) { return seconds * NANOS_PER_SECOND; }
constexpr double days_of(double seconds) { return seconds / static_cast<double>(SECONDS_A_DAY); }
constexpr double nanoseconds_to_days(std::int64_t nanoseconds) { return days_of(seconds_of(nanoseconds)); }
// A moment kept in nanoseconds since 1970, of the present read as seconds and their fraction.
constexpr std::int64_t moment_of(std::int64_t seconds, long nanoseconds) { return nanoseconds_of(seconds) + nanoseconds; }

}  // namespace tickwise
