#include "core/correction.h"

#include <cmath>

namespace tickwise {

Correction compute_correction(std::int32_t rate, std::int32_t now, const StateRecord& state) {
    Correction c;
    // Wraps modulo 2^32, as 32-bit calendar times do.
    const auto diff = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(state.last_update);
    c.elapsed = static_cast<float>(static_cast<std::int32_t>(diff));
    c.accrued = static_cast<float>(double{static_cast<float>(rate)} *
                                   (double{c.elapsed} / double{SECONDS_PER_DAY}));
    c.carried_in = state.carry;
    c.total = static_cast<float>(double{c.accrued} + double{c.carried_in});
    c.due = c.total >= MIN_STEP;
    if (c.due) c.carry_out = c.total - std::floor(c.total);
    return c;
}

}  // namespace tickwise
