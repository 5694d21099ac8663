#pragma once

// The pieces of the simulated machines the accuracy tests drive the real run
// against: true time in nanoseconds, and clocks that lose a steady fraction of it.

#include <cmath>
#include <cstdint>

namespace tickwise::testing {

inline std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// A clock that loses a fraction of each true nanosecond from where it was
// last set (a negative fraction gains); all in nanoseconds of true time.
struct SlowClock {
    double loss = 0.0;  // lost per true nanosecond
    std::int64_t set_at = 0;
    std::int64_t set_to = 0;

    std::int64_t reading(std::int64_t t) const {
        const std::int64_t d = t - set_at;
        return set_to + d - std::llround(static_cast<double>(d) * loss);
    }
    void set(std::int64_t t, std::int64_t value) { set_at = t, set_to = value; }
    // The first true time from t on at which it reads at least value.
    std::int64_t reaches(std::int64_t t, std::int64_t value) const {
        if (reading(t) >= value) return t;
        std::int64_t u = set_at + static_cast<std::int64_t>(std::ceil(static_cast<double>(value - set_to) / (1.0 - loss)));
        while (reading(u) < value) ++u;
        while (u > t && reading(u - 1) >= value) --u;
        return u;
    }
};

}  // namespace tickwise::testing
