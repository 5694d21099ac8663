// The run's decision: every refusal, baseline and step is chosen here, from
// what was observed, with no input or output.

#include "core/plan.h"

#include <cerrno>

#include "core/correction.h"

namespace tickwise {

namespace {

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

// A correcting run from a usable record.
Plan correct(float rate, std::int64_t now, const StateRecord& state, bool synchronised) {
    // What no clock could mean is refused, loudly, with nothing changed.
    const std::int64_t last_update = full_last_update(now, state.last_update);
    if (const RecordAge age = record_age(now, last_update); age != RecordAge::Ok) {
        Refusal r;
        r.kind = age == RecordAge::Ahead ? Refusal::RecordAhead : Refusal::RecordTooOld;
        r.record = last_update;
        r.now = now;
        return refuse(r);
    }
    const Correction c = compute_correction(rate, low_32_bits(now), state);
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
    plan.ntp_warning = synchronised;
    return plan;
}

}  // namespace

Plan decide(const Observation& seen) {
    if (seen.directory_removed) return refuse({.kind = Refusal::DirectoryRemoved, .error = ENOENT});
    if (seen.clock_error != 0) return refuse({.kind = Refusal::ClockUnreadable, .error = seen.clock_error});
    // Without a rate the state is not read: the run records, as asked.
    if (!seen.rate) return record(seen.now, StateFault::None);
    switch (seen.state.status) {
    case LoadStatus::Ok: return correct(*seen.rate, seen.now, seen.state.state, seen.clock_synchronised);
    case LoadStatus::Missing: return record(seen.now, StateFault::None);
    case LoadStatus::Damaged: return record(seen.now, seen.state.fault);
    case LoadStatus::Refused: return refuse({.kind = Refusal::StateRefused, .fault = seen.state.fault});
    case LoadStatus::Failed: break;
    }
    return refuse({.kind = Refusal::StateUnreadable, .error = seen.state.error});
}

}  // namespace tickwise
