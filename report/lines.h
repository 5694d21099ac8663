#pragma once

// The lines each run says, worded from the catalogue: the decision chose
// them (core/plan), the executor says what happened; only the words, the
// numbers' formats and the unit's name are made here.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/executor.h"
#include "core/plan.h"
#include "report/report.h"

namespace tickwise {

void say_refusal(const Refusal& refusal, Diagnostics& diagnostics);
void say_damage(StateFault fault, Diagnostics& diagnostics);
void say_note(const Plan& plan, Diagnostics& diagnostics);
// auto: why nothing is corrected yet; the rates a step was made at; that a reading is due.
void say_awaiting(const Plan& plan, Diagnostics& diagnostics);
void say_auto_rates(const Plan& plan, Diagnostics& diagnostics);
void say_reading_due(const Plan& plan, Diagnostics& diagnostics);
// A reading's lines (the latest), or the list's (all of them), and the advice.
void say_readings(const Plan& plan, Report& report);
// What --set did to the clock, after the reading's lines.
void say_set(const Plan& plan, Report& report);
// What --forget-reading left: the number forgotten, and how the rest are numbered.
void say_forgotten(const Plan& plan, Diagnostics& diagnostics);
void say_hardware_clock(const HardwareClockResult& hw, Diagnostics& diagnostics);
// What a dry run would have done, after the lines the run itself said.
void say_dry_run(const Plan& plan, const Executed& done, Diagnostics& diagnostics);
// --status's lines.
void say_status(const Plan& plan, Report& report);
// What a run that changed its files did, beside the report: the first
// reading kept (unless quiet), the readings forgotten.
void say_done(const Plan& plan, bool quiet, Diagnostics& diagnostics);
// Where a new baseline went: the state file's full path in `directory`
// (empty: the state file's name alone).
void say_baseline(std::string_view directory, Diagnostics& diagnostics);

// The timer unit for a fit's rate or rates, as systemd reads its name: the
// instance with a point in either edition, a minus escaped ("\x2d") as
// systemd would read '-' as '/'. Writes a NUL; returns the length, 0 when it
// does not fit.
inline constexpr std::size_t UNIT_MAX = 128;
std::size_t timer_unit(std::string_view prefix, const RateFit& fit, char (&out)[UNIT_MAX]);

}  // namespace tickwise
