#pragma once

#include <cstdint>

#include "core/state_file.h"

namespace tickwise {

inline constexpr float SECONDS_PER_DAY = 86400.0f;
inline constexpr float MIN_STEP = 1.0f;  // smallest total that is applied, in seconds

// All in seconds; each rounded to single precision once, when formed.
struct Correction {
    float elapsed = 0.0f;     // from last_update to now
    float accrued = 0.0f;     // delay gathered over elapsed; positive when the clock is slow
    float carried_in = 0.0f;  // the stored carry
    float total = 0.0f;       // accrued + carried_in
    float carry_out = 0.0f;   // total - floor(total), set only when due
    bool due = false;         // total >= MIN_STEP; never for NaN or negative totals
};

// rate: seconds the clock loses per day.
Correction compute_correction(std::int32_t rate, std::int32_t now, const StateRecord& state);

}  // namespace tickwise
