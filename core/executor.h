#pragma once

// Carries a plan out through the seam: the only caller of its changes.

#include <cstdint>

#include "core/effects.h"
#include "core/plan.h"
#include "report/report.h"

namespace tickwise {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// How far a plan got.
struct Executed {
    int status = EXIT_OK;
    bool saved = false;         // the plan's record took its place, and stayed
    std::int64_t stepped = -1;  // seconds the clock was stepped, when it was
    bool set = false;           // the clock was set to the reading (--set)
    HardwareClockResult hardware_clock;  // after a step
};

using Files = std::array<FileContent, FILE_COUNT>;

// Removes the leftovers, then carries the plan out: its lines said, its
// report printed, its files changed in order before the clock is stepped,
// each put back as it was read (`was`) when a later change or the step
// fails, the hardware clock set after it.
Executed execute(const Plan& plan, const Files& was, Effects& effects, Report& report, Diagnostics& diagnostics);

}  // namespace tickwise
