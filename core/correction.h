#pragma once

// The correction arithmetic: from the rate, the present and the stored state
// to what is owed, whether it is due, and what the clock receives.

#include <cstdint>

#include "core/state_file.h"
#include "core/units.h"

namespace tickwise {

inline constexpr float SECONDS_PER_DAY = static_cast<float>(SECONDS_A_DAY);
inline constexpr float MIN_STEP = 1.0f;  // smallest total that is applied, in seconds

// What no clock could mean is refused, as other clock software's panic
// limit does: a rate of a day a day or more, one step of more than a day, a
// record more than a day ahead of the clock (a small set-back is kept) or
// more than ten years behind it (what a dead battery's clock leaves).
inline constexpr float MAX_RATE = SECONDS_PER_DAY;   // seconds a day, exclusive, as a float
inline constexpr std::int64_t STEP_LIMIT = SECONDS_A_DAY;  // seconds, inclusive
inline constexpr std::int64_t MAX_RECORD_AHEAD = SECONDS_A_DAY;
inline constexpr std::int64_t MAX_RECORD_AGE = 315569520;  // ten Gregorian years (3652.425 days), in seconds

// All in seconds; each float rounded to single precision once, when formed.
struct Correction {
    float elapsed = 0.0f;     // from last_update to now
    float accrued = 0.0f;     // delay gathered over elapsed; positive when the clock is slow
    float carried_in = 0.0f;  // the stored carry
    float total = 0.0f;       // accrued + carried_in
    float carry_out = 0.0f;   // total - floor(total), set only when due
    std::int64_t step = 0;    // floor(total), what the clock receives; set only when due
    bool due = false;         // total >= MIN_STEP, the rate positive and elapsed not negative
};

// rate: seconds the clock loses per day; now: the low 32 bits of the present;
// extra: seconds owed beyond the rate's (a reading's), added to the delay.
Correction compute_correction(float rate, std::int32_t now, const StateRecord& state, double extra = 0.0);

// The same with two rates: rate over the running seconds, off_rate over the
// seconds powered off or suspended, plus `measured` seconds found outright;
// elapsed is still now - last_update. Due when the total reaches MIN_STEP
// over a stretch that is not negative, whatever the rates' signs.
Correction compute_two_rate_correction(float rate, float off_rate, std::int32_t now, const StateRecord& state,
                                       double running, double off, double measured);

enum class RecordAge { Ok, Ahead, TooOld };

// Whether a record of last_update may be corrected from at now (both
// seconds since 1970).
RecordAge record_age(std::int64_t now, std::int64_t last_update);

// The stored 32-bit last_update as a full moment: the one nearest to `now`
// (seconds since 1970) that has those low 32 bits, some 68 years either side.
std::int64_t full_last_update(std::int64_t now, std::int32_t last_update);

}  // namespace tickwise
