// The run's decision: every refusal, baseline and step is chosen here, from
// what was observed, with no input or output.

#include "core/plan.h"

#include <cerrno>

#include "core/correction.h"

namespace tickwise {

namespace {

constexpr double NANOS = 1e9;

std::int32_t low_32_bits(std::int64_t time) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(time));
}

Plan refuse(Refusal refusal) {
    Plan plan;
    plan.kind = Plan::Refuse;
    plan.refusal = refusal;
    return plan;
}

Plan record(std::int64_t now, StateFault damage) {
    Plan plan;
    plan.kind = Plan::Record;
    plan.damage = damage;
    plan.record = {low_32_bits(now), 0.0f};
    return plan;
}

// How the time since the last correction divides, with two rates; in seconds.
struct Split {
    double running = 0.0;
    double off = 0.0;       // powered off or suspended
    double measured = 0.0;  // found at boots
    std::int64_t running_ns = 0;
};

// A correcting run from a usable record; with `split`, at two rates.
Plan correct(const Observation& seen, const StateRecord& state, const Split* split) {
    const float rate = *seen.rate;
    const std::int64_t now = seen.now;
    // What no clock could mean is refused, loudly, with nothing changed.
    const std::int64_t last_update = full_last_update(now, state.last_update);
    if (const RecordAge age = record_age(now, last_update); age != RecordAge::Ok) {
        Refusal r;
        r.kind = age == RecordAge::Ahead ? Refusal::RecordAhead : Refusal::RecordTooOld;
        r.record = last_update;
        r.now = now;
        return refuse(r);
    }
    const Correction c = split != nullptr
                             ? compute_two_rate_correction(rate, *seen.off_rate, low_32_bits(now), state, split->running,
                                                           split->off, split->measured)
                             : compute_correction(rate, low_32_bits(now), state);
    if (c.due && c.step > STEP_LIMIT) {
        Refusal r;
        r.kind = Refusal::StepOverADay;
        r.seconds = c.step;
        r.elapsed = now - last_update;
        r.rate = rate;
        return refuse(r);
    }
    Plan plan;
    plan.kind = c.due ? Plan::Step : Plan::Report;
    plan.measurement = {last_update, now, c.elapsed, c.accrued, c.carried_in};
    plan.total = c.total;
    if (!c.due) return plan;
    plan.record = {low_32_bits(now), c.carry_out};
    plan.old_record = state;
    plan.seconds = c.step;
    plan.ntp_warning = seen.clock_synchronised;
    return plan;
}

Plan decide_state(const Observation& seen, const Split* split) {
    switch (seen.state.status) {
    case LoadStatus::Ok: return correct(seen, seen.state.state, split);
    case LoadStatus::Missing: return record(seen.now, StateFault::None);
    case LoadStatus::Damaged: return record(seen.now, seen.state.fault);
    case LoadStatus::Refused: return refuse({.kind = Refusal::StateRefused, .fault = seen.state.fault});
    case LoadStatus::Failed: break;
    }
    return refuse({.kind = Refusal::StateUnreadable, .error = seen.state.error});
}

bool paired(const ClocksRecord& clocks, const StateRecord& state) { return clocks.paired == encode_state(state); }

// The time since the last correction divided: running on this boot's
// monotonic clock (and the earlier boots' as recorded), the rest off.
Split split_of(const Observation& seen, const ClocksRecord& last) {
    Split s;
    const bool same_boot = last.boot.id == seen.boot.id;
    const bool measured = !same_boot && seen.measure_error == 0;
    // The RTC has kept the time since the last run, and the measure of it
    // holds what this boot's clock lost against it: this boot's running so
    // far is counted off, at the RTC's rate, not a second time at the clock's.
    const std::int64_t since = same_boot ? seen.boot.monotonic - last.boot.monotonic : measured ? 0 : seen.boot.monotonic;
    s.running_ns = last.running + (since > 0 ? since : 0);
    s.running = static_cast<double>(s.running_ns) / NANOS;
    const std::int64_t last_update = full_last_update(seen.now, seen.state.state.last_update);
    // The step that wrote last_update is in the system clock's elapsed time, not in any clock's loss.
    const double elapsed = static_cast<double>(seen.now - last_update - last.stepped) +
                           static_cast<double>(seen.now_nanoseconds) / NANOS;
    s.off = elapsed - s.running;
    s.measured = last.measured + (measured ? seen.behind_rtc : 0.0);
    return s;
}

// With two rates: the plan at the right rates when the side file allows,
// and the side file it leaves.
Plan decide_two_rates(const Observation& seen) {
    const ClocksLoad& side = seen.clocks;
    if (side.status == ClocksStatus::Refused) return refuse({.kind = Refusal::ClocksRefused});
    if (side.status == ClocksStatus::Failed) return refuse({.kind = Refusal::ClocksUnreadable, .error = side.error});
    const bool correcting = seen.state.status == LoadStatus::Ok;
    const bool usable = correcting && side.status == ClocksStatus::Ok && paired(side.record, seen.state.state);
    Split split;
    if (usable) split = split_of(seen, side.record);
    Plan plan = decide_state(seen, usable ? &split : nullptr);
    if (plan.kind == Plan::Refuse) return plan;
    if (correcting && !usable)
        plan.note = side.status == ClocksStatus::Missing ? Plan::ClocksMissing
                    : side.status == ClocksStatus::Damaged ? Plan::ClocksDamaged
                                                           : Plan::ClocksMismatched;
    // Where this run leaves the clocks; the RTC is set to the clock at every
    // run, so the time to the next boot is the RTC's own.
    ClocksRecord next;
    next.boot = seen.boot;
    next.realtime = seen.now * static_cast<std::int64_t>(NANOS) + seen.now_nanoseconds;
    next.stepped_total = side.status == ClocksStatus::Ok ? side.record.stepped_total : 0;
    if (plan.kind == Plan::Report) {
        // Nothing saved to duvavud.dat: the division so far is kept for the next run.
        next.paired = encode_state(seen.state.state);
        if (usable) {
            next.running = split.running_ns;
            next.measured = split.measured;
            next.stepped = side.record.stepped;
        } else {
            // Counted at one rate this run: all of it as running.
            const std::int64_t last_update = full_last_update(seen.now, seen.state.state.last_update);
            next.running = (seen.now - last_update) * static_cast<std::int64_t>(NANOS);
        }
    } else {
        next.paired = encode_state(plan.record);
        next.stepped = plan.kind == Plan::Step ? plan.seconds : 0;
        next.stepped_total += next.stepped;
    }
    plan.clocks = next;
    plan.set_rtc = true;
    return plan;
}

}  // namespace

bool needs_measure(const Observation& seen) {
    return seen.rate && seen.off_rate && seen.boot_error == 0 && seen.clocks.status == ClocksStatus::Ok &&
           seen.state.status == LoadStatus::Ok && paired(seen.clocks.record, seen.state.state) &&
           seen.clocks.record.boot.id != seen.boot.id;
}

Plan decide(const Observation& seen) {
    if (seen.directory_removed) return refuse({.kind = Refusal::DirectoryRemoved, .error = ENOENT});
    if (seen.clock_error != 0) return refuse({.kind = Refusal::ClockUnreadable, .error = seen.clock_error});
    // Without a rate the state is not read: the run records, as asked.
    if (!seen.rate) return record(seen.now, StateFault::None);
    if (!seen.off_rate) return decide_state(seen, nullptr);
    if (seen.boot_error == 0) return decide_two_rates(seen);
    // No boot id (some containers): today's one rate, and no side file.
    Plan plan = decide_state(seen, nullptr);
    if (plan.kind != Plan::Refuse) {
        plan.note = Plan::NoBootId;
        plan.note_error = seen.boot_error;
    }
    return plan;
}

}  // namespace tickwise
