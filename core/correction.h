#pragma once

// The correction arithmetic: from the rate, the present and the stored state
// to what is owed, whether it is due, and what the clock receives.

#include <cstdint>

#include "core/state_file.h"

namespace tickwise {

inline constexpr float SECONDS_PER_DAY = 86400.0f;
inline constexpr float MIN_STEP = 1.0f;  // smallest total that is applied, in seconds
// Totals from here on (2^31 s, some 68 years) are never applied.
inline constexpr float MAX_STEP = 2147483648.0f;

// All in seconds; each float rounded to single precision once, when formed.
struct Correction {
    float elapsed = 0.0f;     // from last_update to now
    float accrued = 0.0f;     // delay gathered over elapsed; positive when the clock is slow
    float carried_in = 0.0f;  // the stored carry
    float total = 0.0f;       // accrued + carried_in
    float carry_out = 0.0f;   // total - floor(total), set only when due
    std::int64_t step = 0;    // floor(total), what the clock receives; set only when due and below MAX_STEP
    bool due = false;         // total >= MIN_STEP; never for NaN or negative totals
};

// rate: seconds the clock loses per day; now: the low 32 bits of the present.
Correction compute_correction(std::int32_t rate, std::int32_t now, const StateRecord& state);

// The stored 32-bit last_update as a full moment: the one nearest to `now`
// (seconds since 1970) that has those low 32 bits, some 68 years either side.
std::int64_t full_last_update(std::int64_t now, std::int32_t last_update);

// Why a stored carry makes the record unusable (it can never be stepped),
// or None when it does not. A NaN carry is kept: it is never due.
StateFault carry_damage(float carry);

}  // namespace tickwise
