// The run's decision: every refusal, baseline and step is chosen here, from
// what was observed, with no input or output.

#include "core/plan.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>

#include "core/command_line.h"
#include "core/correction.h"
#include "core/reading_text.h"
#include "core/units.h"
#include "report/lines.h"

namespace tickwise {

namespace {

constexpr std::int64_t LATEST_CLOCK = CLOCK_LIMIT / NANOS_PER_SECOND - 1;  // seconds since 1970

// The readings' limits.
// Within a boot the clock less CLOCK_BOOTTIME moves only by steps: more than
// this beyond tickwise's own, and something else set the clock.
constexpr std::int64_t UNEXPLAINED_STEP = 2 * NANOS_PER_SECOND;
// A time zone or daylight-saving slip misses what the earlier readings
// predict by about an hour: half of one is refused.
constexpr double MISS_LIMIT = 1800.0;  // seconds
// The fastest loss expected of a clock tickwise corrects: what a reading's
// miss allows for before there is a rate, and the most a timer is named for.
constexpr double FASTEST_RATE = 1000.0;  // seconds a day
// Of the readings' span, the share off or suspended above which one rate
// is worth a line saying why there are not two.
constexpr double OFF_SHARE_NOTED = 0.05;
// A reading more than BIG_OFFSET off is confirmed only by the next one
// within this: a minute later does, a week later cannot tell a slip apart.
constexpr double CONFIRM_WITHIN = 3600.0;  // seconds
// Time zones differ by whole quarter hours; a reading off by that, within
// what a clock may truly be off besides, is taken for a zone's slip.
constexpr double ZONE_STEP = 900.0;  // seconds
constexpr double ZONE_SLACK = 120.0; // seconds
// auto runs at two rough rates, each known to half itself or this, s a day.
constexpr double AUTO_ROUGH = 0.5;
// How far, in its sigmas, a rate may move without any one reading before
// auto takes it as checked by the others: no more than the margin it runs
// below the rate, so that one slip cannot put the clock ahead.
constexpr double LEAN_SIGMAS = 2.0;
// Two readings closer than this may be one typed twice (Enter pressed twice),
// and outvote nothing together; "one more a minute from now" does.
constexpr std::int64_t OUTVOTE_APART = 30 * NANOS_PER_SECOND;
// A reading is due when the clock may be this far off by the readings' own
// uncertainty, and after DUE_MOST days at the latest: the seasons move a
// crystal's rate more than its fit can tell within a month.
constexpr double DUE_OFFSET = 1.0;  // seconds
constexpr double DUE_MOST = 31.0;   // days
// Before a rate, the earliest a reading is asked for again after the last.
constexpr double READ_AGAIN_AFTER = 3600.0;  // seconds

std::int32_t low_32_bits(std::int64_t time) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(time));
}

Plan refuse(Refusal refusal) {
    Plan plan;
    plan.kind = Plan::Refuse;
    plan.refusal = refusal;
    return plan;
}

// The refusal for a kept file that is not a plain file of its own, or that
// cannot be read; false for one that can be used (Ok, Missing, Damaged).
template <class Load>
bool file_refused(FileId file, const Load& load, Refusal& r) {
    if (load.status == FileStatus::Refused) {
        r = {.kind = Refusal::FileRefused, .file = file, .refused = load.refused};
        return true;
    }
    if (load.status == FileStatus::Failed) {
        r = {.kind = Refusal::FileUnreadable, .error = load.error, .file = file};
        return true;
    }
    return false;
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
Plan correct(const Observation& seen, const StateRecord& state, const Split* split, double extra) {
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
    // One rate counts the whole time on the clock, steps and all, as it
    // always has, and adds what the boots' measures found.
    const Correction c =
        split == nullptr ? compute_correction(rate, low_32_bits(now), state, extra)
        : seen.off_rate  ? compute_two_rate_correction(rate, *seen.off_rate, low_32_bits(now), state, split->running,
                                                       split->off, split->measured + extra)
                         : compute_correction(rate, low_32_bits(now), state, split->measured + extra);
    // Awaiting a rate, the time is divided and kept, and nothing made due.
    const bool due = c.due && !seen.awaiting;
    if (due && c.step > STEP_LIMIT) {
        Refusal r;
        r.kind = Refusal::StepOverADay;
        r.seconds = c.step;
        r.elapsed = now - last_update;
        r.rate = rate;
        return refuse(r);
    }
    Plan plan;
    plan.kind = due ? Plan::Step : Plan::Report;
    plan.measurement = {last_update, now, c.elapsed, c.accrued, c.carried_in};
    plan.total = c.total;
    if (!due) return plan;
    plan.record = {low_32_bits(now), c.carry_out};
    plan.old_record = state;
    plan.seconds = c.step;
    plan.ntp_warning = seen.clock_synchronised;
    return plan;
}

Plan decide_state(const Observation& seen, const Split* split, double extra = 0.0) {
    if (Refusal r; file_refused(FileId::State, seen.state, r)) return refuse(r);
    if (seen.state.status == FileStatus::Ok) return correct(seen, seen.state.record, split, extra);
    return record(seen.now, seen.state.status == FileStatus::Damaged ? seen.state.damage : StateFault::None);
}

bool paired(const ClocksRecord& clocks, const StateRecord& state) { return clocks.paired == encode_state(state); }

// The note of a run whose side file cannot be used. With one rate only a
// damaged one is said: with a missing one (the first run after an upgrade)
// or one of another duvavud.dat the run counts as one rate always did.
Plan::Note unusable_side_note(FileStatus side, bool one_rate) {
    if (one_rate) return side == FileStatus::Damaged ? Plan::BootsUncounted : Plan::NoNote;
    return side == FileStatus::Missing ? Plan::ClocksMissing
           : side == FileStatus::Damaged ? Plan::ClocksDamaged
                                         : Plan::ClocksMismatched;
}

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
    s.running_ns = held(last.running, since > 0 ? since : 0, UPTIME_LIMIT);
    s.running = seconds_of(s.running_ns);
    const std::int64_t last_update = full_last_update(seen.now, seen.state.record.last_update);
    // In whole seconds, as the record keeps last_update; the step that wrote
    // it is in the system clock's elapsed time, not in any clock's loss.
    const double elapsed = static_cast<double>(seen.now - last_update - last.stepped);
    s.off = elapsed - s.running;
    // Held within a day either way, as the side file keeps it: a step of
    // more is refused anyway.
    const double day = static_cast<double>(STEP_LIMIT);
    s.measured = std::clamp(last.measured + (measured ? seen.behind_rtc : 0.0), -day, day);
    return s;
}

// With a boot id: the plan at the right rates when the side file allows,
// and the side file it leaves. One rate counts the time as it always has,
// and makes up the boots' measures.
Plan decide_two_rates(const Observation& seen, double extra) {
    const ClocksLoad& side = seen.clocks;
    if (Refusal r; file_refused(FileId::Clocks, side, r)) return refuse(r);
    const bool correcting = seen.state.status == FileStatus::Ok;
    const bool usable = correcting && side.status == FileStatus::Ok && paired(side.record, seen.state.record);
    Split split;
    if (usable) split = split_of(seen, side.record);
    Plan plan = decide_state(seen, usable ? &split : nullptr, extra);
    if (plan.kind == Plan::Refuse) return plan;
    // auto keeps the side file from its first run as one rate does: a missing one is no news.
    if (correcting && !usable) plan.note = unusable_side_note(side.status, !seen.off_rate || seen.by_readings || seen.awaiting);
    // Where this run leaves the clocks; the RTC is set to the clock at every
    // run, so the time to the next boot is the RTC's own.
    ClocksRecord next;
    next.boot = seen.boot;
    next.realtime = moment_of(seen.now, seen.now_nanoseconds);
    next.stepped_total = side.status == FileStatus::Ok ? side.record.stepped_total : 0;
    if (plan.kind == Plan::Report) {
        // Nothing saved to duvavud.dat: the division so far is kept for the next run.
        next.paired = encode_state(seen.state.record);
        if (usable) {
            next.running = split.running_ns;
            next.measured = split.measured;
            next.stepped = side.record.stepped;
        } else {
            // Counted at one rate this run: all of it as running.
            const std::int64_t last_update = full_last_update(seen.now, seen.state.record.last_update);
            // None, for a record ahead of the clock: a side file never holds less.
            next.running = nanoseconds_of(std::max<std::int64_t>(seen.now - last_update, 0));
        }
    } else {
        next.paired = encode_state(plan.record);
        next.stepped = plan.kind == Plan::Step ? plan.seconds : 0;
        next.stepped_total = held(next.stepped_total, next.stepped, STEPPED_LIMIT);
    }
    plan.clocks = next;
    plan.set_rtc = true;
    return plan;
}

// The fit's reading of a kept one: seconds, origins the file's own.
Reading fit_reading(const KeptReading& k, bool excluded) {
    return {seconds_of(k.clock), k.offset, k.sigma, seconds_of(moved(k)), seconds_of(k.running), excluded};
}

// Whether something else set the clock between reading `a` and a moment of
// boot `boot` (clock and CLOCK_BOOTTIME in ns): within a boot the clock less
// CLOCK_BOOTTIME moves only by steps, here tickwise's `moved_by` ns (its
// steps and sets) and 2 s more at most. A boot id that could not be read is all zeros: unknown.
bool set_by_something_else(const KeptReading& a, const BootId& boot, std::int64_t clock, std::int64_t boottime,
                           std::int64_t moved_by) {
    if (a.boot == BootId{} || a.boot != boot) return false;
    const std::int64_t moved = (clock - boottime) - (a.clock - a.boottime);
    const std::int64_t steps = moved_by;
    const std::int64_t unexplained = moved > steps ? moved - steps : steps - moved;
    return unexplained > UNEXPLAINED_STEP;
}

// Readings before an interval in which something else set the clock, or an
// NTP service kept it, are left out; `by_ntp`: the last such interval's NTP.
std::size_t left_out_of(const ReadingsRecord& record, bool& by_ntp) {
    std::size_t left_out = 0;
    by_ntp = false;
    for (std::size_t i = 1; i < record.count; ++i) {
        const KeptReading& a = record.readings[i - 1];
        const KeptReading& b = record.readings[i];
        const bool set = set_by_something_else(a, b.boot, b.clock, b.boottime, moved(b) - moved(a));
        if (b.synchronised || set) left_out = i, by_ntp = b.synchronised && !set;
    }
    return left_out;
}

// The rates a correcting run corrects at, seconds a day; NaN: none (a
// reading's run: the fit is the model then).
struct RatesInUse {
    double rate = RateFit::NaN;
    double off_rate = RateFit::NaN;
};

// How far reading `b` misses reading `a`'s loss carried on at `rate` (s a
// day, known to `rate_sigma`), and the uncertainty of that miss; without a
// rate, `slack` is what a clock losing or gaining FASTEST_RATE could leave.
struct Miss {
    double by = 0.0;     // seconds
    double sigma = 0.0;  // seconds
    double slack = 0.0;  // seconds
};

Miss pairwise_miss(const Reading& a, const Reading& b, double rate, double rate_sigma) {
    const double days = days_of(b.clock - a.clock - (b.stepped - a.stepped));
    const double span = days < 0 ? -days : days;
    Miss m;
    const bool known = rate == rate;
    m.by = (b.offset + b.stepped) - (a.offset + a.stepped) - (known ? rate * days : 0.0);
    const double carried = known ? rate_sigma * span : 0.0;
    m.sigma = std::sqrt(a.sigma * a.sigma + b.sigma * b.sigma + carried * carried);
    m.slack = known ? 0.0 : FASTEST_RATE * span;
    return m;
}

bool misses(const Miss& m) {
    const double magnitude = m.by < 0 ? -m.by : m.by;
    return magnitude > m.slack + OUTLIER_SIGMAS * m.sigma && magnitude > OUTLIER_FLOOR;
}

// Of the time from reading `a` to `b`, the share off or suspended; 0 for none.
double off_share_of(const Reading& a, const Reading& b) {
    const double span = b.clock - a.clock - (b.stepped - a.stepped);
    return span > 0 ? 1.0 - (b.running - a.running) / span : 0.0;
}

// Where each reading stands, oldest first: each is judged against the fit of
// those before it that stand, or, before there is a fit, against the last
// of them; one more than BIG_OFFSET off waits for the next to agree. Those
// `outvoted` stand aside. Returns the first reading to stand when it stood
// alone (nothing before it, not set, not confirmed), and MAX_READINGS else.
std::size_t stand(const ReadingsRecord& record, ReadingsView& v, const RatesInUse& in_use,
                  const std::array<bool, MAX_READINGS>& outvoted) {
    std::array<Reading, MAX_READINGS> in{};
    for (std::size_t i = 0; i < record.count; ++i) {
        in[i] = fit_reading(record.readings[i], true);
        v.standing[i] = i < v.left_out ? Standing::LeftOut : outvoted[i] ? Standing::Outvoted : Standing::Fitted;
        v.confirmed_by[i] = v.against_alone[i] = MAX_READINGS;
        v.alone[i] = v.zone_like[i] = false;
    }
    std::size_t last = MAX_READINGS;  // the latest Fitted so far
    std::size_t first = MAX_READINGS; // the first
    std::size_t stood = 0;            // how many stand so far
    std::size_t lone = MAX_READINGS;  // the first to stand, while it stands alone
    for (std::size_t i = v.left_out; i < record.count; ++i) {
        Reading& r = in[i];
        if (v.standing[i] == Standing::Outvoted) continue;
        // A reading the clock was set to (--set) is the user's own word for it.
        const std::int64_t set_after = i + 1 < record.count ? record.readings[i + 1].set : record.set;
        if (set_after != record.readings[i].set) {
            r.excluded = false;
            if (first == MAX_READINGS) first = i;
            last = i;
            ++stood;
            continue;
        }
        const RateFit before = fit_rates({in.data(), i});
        Miss miss;
        double predicted = predicted_loss(before, r.clock, r.running);
        // One rate over readings that held little off time says nothing of
        // an interval mostly off, nor the other way round: no prediction.
        if (before.kind == FitKind::One && first != last && last != MAX_READINGS &&
            std::fabs(off_share_of(in[first], in[last]) - off_share_of(in[last], r)) > MIN_SHARE_SPREAD)
            predicted = RateFit::NaN;
        if (in_use.rate == in_use.rate && last != MAX_READINGS) {
            // Against the rates in use, from the latest reading that stands:
            // what they do not explain is not made up, and the clock errs behind.
            const Reading& a = in[last];
            const double running = r.running - a.running;
            const double off = (r.clock - a.clock) - (r.stepped - a.stepped) - running;
            const double expected = in_use.rate * days_of(running) +
                                    (in_use.off_rate == in_use.off_rate ? in_use.off_rate : in_use.rate) * days_of(off);
            miss.by = (r.offset + r.stepped) - (a.offset + a.stepped) - expected;
            miss.sigma = std::sqrt(r.sigma * r.sigma + a.sigma * a.sigma);
        } else if (predicted == predicted && last != MAX_READINGS) {
            // Against the fit, carried from the latest reading it holds.
            const double rate_sigma = before.kind == FitKind::Two && before.off_rate_sigma > before.rate_sigma
                                          ? before.off_rate_sigma
                                          : before.rate_sigma;
            // The fit's sigma holds the rate's own wander to the next reading.
            const double days = std::fabs(days_of(r.clock - in[last].clock));
            const double carried = rate_sigma * days;
            miss.by = r.offset + r.stepped - predicted;
            miss.sigma = std::sqrt(r.sigma * r.sigma + in[last].sigma * in[last].sigma + carried * carried);
        } else if (last != MAX_READINGS) {
            miss = pairwise_miss(in[last], r, RateFit::NaN, RateFit::NaN);
        }
        // A reading just before, whatever it stands: two within the hour that
        // disagree cannot both be right, and the later is not made up.
        std::size_t near = i;
        while (near > v.left_out && in[i].clock - in[near - 1].clock <= CONFIRM_WITHIN) --near;
        for (std::size_t j = near; j < i && !misses(miss); ++j) {
            // the likelier slips
            if (v.standing[j] == Standing::Unconfirmed || v.standing[j] == Standing::Outvoted) continue;
            const Miss pair = pairwise_miss(in[j], r, RateFit::NaN, RateFit::NaN);
            if (misses(pair)) miss = pair;
        }
        if ((last != MAX_READINGS || near < i) && misses(miss)) {
            v.standing[i] = Standing::Outlier;
            v.miss[i] = miss.by;
            v.miss_sigma[i] = miss.sigma;
            if (stood == 1 && last == lone) v.against_alone[i] = lone;
            continue;
        }
        // More than BIG_OFFSET off: made up only where the fit of the others
        // holds it, or another reading within CONFIRM_WITHIN agrees with it.
        const bool modelled = (predicted == predicted || in_use.rate == in_use.rate) && last != MAX_READINGS;
        if (std::fabs(r.offset) > BIG_OFFSET && !modelled) {
            const auto agrees = [&](const Reading& other) {
                return std::fabs(other.clock - r.clock) <= CONFIRM_WITHIN &&
                       !misses(pairwise_miss(r, other, RateFit::NaN, RateFit::NaN));
            };
            // Off by about whole quarter hours from the clock, from the latest
            // reading that stands, or from the one just before: the slip a
            // wrong zone makes, the same each time it is typed, so that no
            // other reading confirms it.
            const auto zone_step = [](double off) {
                const double quarters = std::fabs(off) / ZONE_STEP;
                const double whole = static_cast<double>(static_cast<std::int64_t>(quarters + 0.5));
                return whole >= 1 && std::fabs(quarters - whole) * ZONE_STEP <= ZONE_SLACK;
            };
            const auto from = [&](std::size_t j) { return pairwise_miss(in[j], r, RateFit::NaN, RateFit::NaN).by; };
            if (zone_step(r.offset) || (last != MAX_READINGS && zone_step(from(last))) ||
                (i > v.left_out && zone_step(from(i - 1)))) {
                v.standing[i] = Standing::Unconfirmed;
                v.zone_like[i] = true;
                continue;
            }
            if (last != MAX_READINGS && agrees(in[last])) {
                v.confirmed_by[i] = last;
            } else if (i + 1 < record.count && agrees(in[i + 1])) {
                v.confirmed_by[i] = i + 1;
            } else {
                v.standing[i] = Standing::Unconfirmed;
                continue;
            }
        }
        r.excluded = false;
        if (first == MAX_READINGS) first = i;
        v.alone[i] = last == MAX_READINGS && r.offset > 0;
        if (last == MAX_READINGS && v.confirmed_by[i] == MAX_READINGS) lone = i;
        last = i;
        ++stood;
    }
    // An outlier the next reading agrees with, both missing the others: a shift.
    for (std::size_t i = v.left_out; i + 1 < record.count; ++i) {
        if (v.standing[i] != Standing::Outlier || v.standing[i + 1] != Standing::Outlier) continue;
        if (!misses(pairwise_miss(in[i], in[i + 1], RateFit::NaN, RateFit::NaN)))
            v.standing[i] = v.standing[i + 1] = Standing::Shift;
    }
    v.owed = last;
    v.fit = fit_rates({in.data(), record.count});
    return stood > 0 && lone != MAX_READINGS ? lone : MAX_READINGS;
}

// Days from the latest reading that stands until the clock, corrected at
// the rates less AUTO_SIGMAS of theirs, may be DUE_OFFSET off: behind by
// that and one standard deviation more, within [1, DUE_MOST] days.
double days_to_due(const ReadingsView& v) {
    const RateFit& fit = v.fit;
    const double share = v.off_share < 0 ? 0.0 : v.off_share > 1 ? 1.0 : v.off_share;
    const double sigma =
        fit.kind == FitKind::Two ? (1 - share) * fit.rate_sigma + share * fit.off_rate_sigma : fit.rate_sigma;
    const double days = sigma > 0 ? DUE_OFFSET / ((AUTO_SIGMAS + 1) * sigma) : DUE_MOST;
    return days < 1 ? 1 : days > DUE_MOST ? DUE_MOST : days;
}

// The readings that stand Fitted, in order, as the fit takes them; how many.
std::size_t fitted_readings(const ReadingsRecord& record, const ReadingsView& v, std::array<Reading, MAX_READINGS>& in) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < record.count; ++i)
        if (v.standing[i] == Standing::Fitted) in[n++] = fit_reading(record.readings[i], false);
    return n;
}

ReadingsView view_of(const ReadingsRecord& record, const RatesInUse& in_use = {}) {
    ReadingsView v;
    v.left_out = left_out_of(record, v.left_out_by_ntp);
    // Two readings that agree with each other outvote one alone before them
    // that they both miss: it stands aside, and the rest are judged again.
    std::array<bool, MAX_READINGS> outvoted{};
    for (;;) {
        const std::size_t lone = stand(record, v, in_use, outvoted);
        std::size_t shifted = MAX_READINGS;
        for (std::size_t i = lone + 1; lone != MAX_READINGS && i + 1 < record.count; ++i) {
            if (v.standing[i] == Standing::Fitted) break;
            // Not by more than BIG_OFFSET: a wrong hour or zone is the slip
            // a user repeats, and it outvotes nothing.
            if (v.standing[i] == Standing::Shift) {
                if (record.readings[i + 1].clock - record.readings[i].clock > OUTVOTE_APART &&
                    std::fabs(v.miss[i]) <= BIG_OFFSET)
                    shifted = i;
                break;
            }
        }
        if (shifted == MAX_READINGS) break;
        outvoted[lone] = true;
    }
    std::array<Reading, MAX_READINGS> in{};
    const std::size_t n = fitted_readings(record, v, in);
    if (n >= 2) {
        const Reading& first = in[0];
        const Reading& last = in[n - 1];
        const double span = last.clock - first.clock - (last.stepped - first.stepped);
        if (span > 0) v.off_share = 1.0 - (last.running - first.running) / span;
    }
    // When to read again for a rate: a day after the first, or when the
    // uncertainty, shrinking with the span, would be a tenth of the rate.
    const double first = n > 0 ? in[0].clock : 0.0;
    const double last = n > 0 ? in[n - 1].clock : 0.0;
    if (v.fit.kind == FitKind::None && n > 0) {
        double when = first + MIN_SPAN;
        if (v.fit.why == FitWhy::TooUncertain && v.fit.rate == v.fit.rate && v.fit.rate != 0.0) {
            const double magnitude = v.fit.rate < 0 ? -v.fit.rate : v.fit.rate;
            // The readings' own uncertainty shrinks with their span; the wander does not.
            const double needed = (last - first) * v.fit.rate_sigma_read / (MAX_RELATIVE_SIGMA * magnitude);
            when = first + (needed < 30 * MIN_SPAN ? needed : 30 * MIN_SPAN);
        }
        if (when < last + READ_AGAIN_AFTER) when = last + READ_AGAIN_AFTER;
        v.read_again = static_cast<std::int64_t>(when);
    } else if (n == 0 && record.count > 0) {
        // None stands yet: another reading now, to confirm or put one right.
        v.read_again = record.readings[record.count - 1].clock / NANOS_PER_SECOND + 60;
    }
    if (v.fit.kind != FitKind::None && v.fit.rate > 0 && n > 0) v.reading_due = static_cast<std::int64_t>(last + days_to_due(v) * SECONDS_A_DAY);
    return v;
}

// What the readings' last line advises, and whether one rate says why.
bool timer_rate(std::string_view unit, StatusOwed& owed);

// Whether a timer's rate or rates are those the fit gives, within the
// intervals it prints (two standard deviations).
bool agrees(const RateFit& fit, const StatusOwed& timer) {
    const auto within = [](double value, double fitted, double sigma) {
        return std::fabs(value - fitted) <= 2 * sigma;
    };
    if (!timer.parsed || timer.off_rate.has_value() != (fit.kind == FitKind::Two)) return false;
    if (!within(timer.rate, fit.rate, fit.rate_sigma)) return false;
    return fit.kind != FitKind::Two || within(*timer.off_rate, fit.off_rate, fit.off_rate_sigma);
}

// What the readings' last line advises, against the timers enabled now (of
// both editions, their instances read as rates), and whether one rate says why.
void advise(ReadingsView& v, const Observation& seen) {
    const RateFit& fit = v.fit;
    v.agreeing = TimerNames::MAX;
    if (fit.kind == FitKind::None) {
        v.advice = fit.why == FitWhy::TooUncertain ? Advice::TooUncertain : Advice::ReadAgain;
        return;
    }
    if (fit.kind == FitKind::One && v.off_share > OFF_SHARE_NOTED)
        v.one_rate_why = fit.why == FitWhy::TooUncertain ? ReadingsView::OffRateUncertain : ReadingsView::SharesAlike;
    if (fit.rate <= 0.0) {
        v.advice = Advice::NoTimerGains;
        return;
    }
    if (fit.rate >= FASTEST_RATE) {
        v.advice = Advice::NoTimerFast;
        return;
    }
    for (std::size_t i = 0; i < seen.timers.count; ++i) {
        StatusOwed timer;
        // auto follows the readings whatever they give.
        if (timer_rate(seen.timers.name[i].data(), timer) && (timer.automatic || agrees(fit, timer))) {
            v.agreeing = i;
            v.advice = Advice::TimerAgrees;
            return;
        }
    }
    v.advice = seen.timers.count > 0 ? Advice::SwitchTimer : Advice::EnableTimer;
}

// The readings file as a run may use it, or why it refuses.
bool readings_usable(const ReadingsLoad& load, Refusal& r) {
    if (file_refused(FileId::Readings, load, r)) return false;
    if (load.status != FileStatus::Damaged) return true;
    r.kind = Refusal::ReadingsDamaged;
    return false;
}

Plan decide_reading(const Observation& seen) {
    Refusal refusal;
    refusal.text = seen.reading;
    // What the user typed, against the clock as the command started.
    double offset = 0.0, sigma = 0.0;
    if (seen.behind) {
        const OffsetText given = parse_offset(seen.reading, BEHIND_SIGMA);
        if (!given.ok) return refuse({.kind = Refusal::NotSeconds, .text = seen.reading, .usage = true});
        offset = given.seconds, sigma = given.sigma;
    } else {
        const ReadingText& given = seen.reading_time;
        if (given.status != ReadingText::Ok)
            return refuse({.kind = given.status == ReadingText::NotATime ? Refusal::NotATime : Refusal::NoSuchTime,
                           .text = seen.reading, .usage = true});
        offset = static_cast<double>(given.seconds - seen.now) +
                 seconds_of(given.nanoseconds - seen.now_nanoseconds);
        sigma = given.sigma;
    }
    const double day = static_cast<double>(SECONDS_A_DAY);
    if (!(offset >= -day && offset <= day)) return refuse({.kind = Refusal::OffsetOverADay, .offset = offset});
    if (!readings_usable(seen.readings, refusal)) return refuse(refusal);
    // While NTP keeps the clock its offset says nothing of the rate.
    if (seen.clock_synchronised) return refuse({.kind = Refusal::ReadingUnderNtp});

    ReadingsRecord record = seen.readings.status == FileStatus::Ok ? seen.readings.record : ReadingsRecord{};
    if (seen.boot_error == 0) count_run(record, seen.boot.id, seen.boot.monotonic, 0);
    KeptReading k;
    k.clock = moment_of(seen.now, seen.now_nanoseconds);
    k.offset = offset;
    k.sigma = sigma;
    k.stepped = record.stepped;
    k.set = record.set;
    k.running = record.running;
    k.boot = seen.boot.id;
    k.monotonic = seen.boot.monotonic;
    k.boottime = seen.boot.boottime;
    k.synchronised = seen.clock_synchronised;
    // A time zone or daylight-saving slip misses what the earlier readings
    // predict by about an hour; without a rate yet, by more than any clock
    // tickwise corrects (1000 s a day) could lose since the last reading.
    const ReadingsView before = view_of(record);
    const double predicted = predicted_loss(before.fit, seconds_of(k.clock),
                                            seconds_of(k.running));
    double miss = 0.0, allowed = MISS_LIMIT;
    if (predicted == predicted) {
        miss = offset + seconds_of(moved(k)) - predicted;
    } else if (before.owed != MAX_READINGS) {
        const KeptReading& last = record.readings[before.owed];
        miss = offset - last.offset + seconds_of(moved(k) - moved(last));
        allowed += FASTEST_RATE * nanoseconds_to_days(k.clock - last.clock);
    }
    // With --set the user has said the time is right.
    if (!seen.set && (miss > allowed || miss < -allowed)) return refuse({.kind = Refusal::MissesByAnHour, .offset = miss});
    add_reading(record, k);
    Plan plan;
    plan.kind = Plan::Reading;
    plan.readings = record;
    plan.view = view_of(record);
    for (std::size_t j = 0; j + 1 < record.count; ++j)
        if (plan.view.standing[j] == Standing::Outvoted && before.standing[j] != Standing::Outvoted)
            plan.view.outvoted_now = j;
    advise(plan.view, seen);
    plan.timers = seen.timers;
    plan.directory = seen.directory;
    return plan;
}

// Nanoseconds of `seconds` (within a day either way), to the nearest.
std::int64_t nearest_nanoseconds(double seconds) {
    const double ns = seconds * static_cast<double>(NANOS_PER_SECOND);
    return static_cast<std::int64_t>(ns < 0 ? ns - 0.5 : ns + 0.5);
}

// Whole seconds of a moment in ns, rounded down.
std::int64_t floor_seconds(std::int64_t ns) {
    const std::int64_t s = ns / NANOS_PER_SECOND;
    return ns % NANOS_PER_SECOND < 0 ? s - 1 : s;
}

// --set: the reading kept as any reading is, and the clock set to it, either
// way, as tickwise's own step: counted in the readings (their set total) and
// made up by it, duvavud.dat re-based at the moment set, so nothing before
// it is owed again, and duvavud.clocks, where there is one, kept with it.
Plan decide_set(const Observation& seen) {
    Plan plan = decide_reading(seen);
    if (plan.kind != Plan::Reading) return plan;
    if (Refusal r; file_refused(FileId::State, seen.state, r) ||
                   (seen.boot_error == 0 && file_refused(FileId::Clocks, seen.clocks, r)))
        return refuse(r);
    ReadingsRecord& record = *plan.readings;
    KeptReading& reading = record.readings[record.count - 1];
    // The offset is within a day: the double holds it to well under a nanosecond.
    const std::int64_t by = nearest_nanoseconds(reading.offset);
    reading.applied = true;
    count_set(record, by);
    // What the readings give with the set counted: the reading stands.
    plan.view = view_of(record);
    advise(plan.view, seen);
    plan.set_by = by;
    plan.ntp_warning = seen.clock_synchronised;
    // A missing or damaged duvavud.dat is left for the next correcting run to record.
    if (seen.state.status != FileStatus::Ok) return plan;
    const std::int64_t set_at = moment_of(seen.now, seen.now_nanoseconds) + by;
    plan.rebased = true;
    plan.old_record = seen.state.record;
    plan.record = {low_32_bits(floor_seconds(set_at)), 0.0f};
    if (seen.boot_error != 0 || seen.clocks.status == FileStatus::Missing) return plan;
    // As after a step: the time from the moment set divides from here.
    ClocksRecord next;
    next.paired = encode_state(plan.record);
    next.boot = seen.boot;
    next.realtime = set_at;
    next.stepped_total = seen.clocks.status == FileStatus::Ok ? seen.clocks.record.stepped_total : 0;
    plan.clocks = next;
    return plan;
}

// --forget-reading N: the readings without the Nth, as --readings numbers
// them; the rest keep their order.
Plan decide_forget_reading(const Observation& seen) {
    Refusal refusal;
    if (!readings_usable(seen.readings, refusal)) return refuse(refusal);
    ReadingsRecord record = seen.readings.status == FileStatus::Ok ? seen.readings.record : ReadingsRecord{};
    if (seen.forget < 1 || seen.forget > record.count)
        return refuse({.kind = Refusal::NoSuchReading, .text = seen.reading,
                       .seconds = static_cast<std::int64_t>(record.count), .usage = true});
    const auto first = record.readings.begin();
    std::shift_left(first + static_cast<std::ptrdiff_t>(seen.forget - 1),
                    first + static_cast<std::ptrdiff_t>(record.count), 1);
    record.readings[--record.count] = {};
    Plan plan;
    plan.kind = Plan::ForgetReading;
    plan.readings = record;
    plan.forgotten = seen.forget;
    plan.forgot = record.count == 0              ? Plan::OnlyForgotten
                  : seen.forget > record.count ? Plan::LatestForgotten
                                                 : Plan::Renumbered;
    return plan;
}

// What a correcting run adds to the readings file, and what the latest
// reading that stands, not yet owed, adds to what it owes: the clock's loss
// since the reading (at RATE, or with two rates at RATE running and OFFRATE
// off), less what tickwise stepped since, beyond what the state file
// already owes. Forward only; `owed` is that reading, or MAX_READINGS.
double reading_owed(const Observation& seen, ReadingsRecord& next, const Plan& plan, std::size_t& owed) {
    owed = MAX_READINGS;
    if (seen.boot_error == 0) count_run(next, seen.boot.id, seen.boot.monotonic, 0);
    if (next.count == 0) return 0.0;
    RatesInUse in_use{static_cast<double>(*seen.rate), RateFit::NaN};
    if (seen.off_rate && seen.boot_error == 0) in_use.off_rate = static_cast<double>(*seen.off_rate);
    // A reading stands when the rates in use explain it and so do the
    // readings' own fit: made up only then. auto's rates are the fit's.
    const ReadingsView fitted = view_of(next);
    const ReadingsView v = seen.by_readings ? fitted : view_of(next, in_use);
    const RateFit& fit = fitted.fit;
    const auto stands = [&](std::size_t j) {
        return v.standing[j] == Standing::Fitted && fitted.standing[j] == Standing::Fitted;
    };
    std::size_t at = MAX_READINGS;
    for (std::size_t j = next.count; j-- > v.left_out;)
        if (stands(j)) {
            at = j;
            break;
        }
    if (at == MAX_READINGS) return 0.0;
    KeptReading& latest = next.readings[at];
    if (latest.applied) return 0.0;
    owed = at;
    // No more than the reading that stood before it, carried on at the rates
    // in use, and the two readings' honest uncertainty: what the rates do not
    // explain waits for the next reading, behind, never ahead.
    // One reading alone is not made up: nothing yet tells a slip from the clock.
    double offset = RateFit::NaN;
    for (std::size_t j = at; j-- > v.left_out;) {
        if (!stands(j)) continue;
        offset = latest.offset;
        const KeptReading& prev = next.readings[j];
        const double running = seconds_of(latest.running - prev.running);
        const double between = seconds_of(latest.clock - prev.clock) - seconds_of(moved(latest) - moved(prev));
        const double off = between - running;
        // auto runs below the fit's rates on purpose: the fit's own loss bounds it.
        const double fit_lost = predicted_loss(fit, seconds_of(latest.clock), seconds_of(latest.running)) -
                                predicted_loss(fit, seconds_of(prev.clock), seconds_of(prev.running));
        const double lost = seen.by_readings ? fit_lost
                                             : in_use.rate * days_of(running) +
                                                   (in_use.off_rate == in_use.off_rate ? in_use.off_rate : in_use.rate) *
                                                       days_of(off);
        const double bound = prev.offset + lost - seconds_of(moved(latest) - moved(prev)) +
                             OUTLIER_SIGMAS * std::sqrt(prev.sigma * prev.sigma + latest.sigma * latest.sigma);
        if (offset > bound) offset = bound;
        break;
    }
    // Set by something else since: the offset is no longer owed.
    const std::int64_t now_ns = moment_of(seen.now, seen.now_nanoseconds);
    if (set_by_something_else(latest, seen.boot.id, now_ns, seen.boot.boottime, moved(next) - moved(latest))) {
        latest.applied = true;
        owed = MAX_READINGS;
        return 0.0;
    }
    if (offset != offset) {
        owed = MAX_READINGS;
        return 0.0;
    }
    const double since = static_cast<double>(seen.now) - seconds_of(latest.clock);
    double lost = static_cast<double>(*seen.rate) * days_of(since);
    if (seen.off_rate && seen.boot_error == 0) {
        // The time since divided as a correcting run divides it.
        const double running = seconds_of(next.running - latest.running);
        const double on = running < since ? running : since;
        lost = static_cast<double>(*seen.rate) * days_of(on) + static_cast<double>(*seen.off_rate) * days_of(since - on);
    }
    const double now_behind = offset + lost - seconds_of(moved(next) - moved(latest));
    const double extra = now_behind - static_cast<double>(plan.total);
    return extra > 0.0 ? extra : 0.0;
}

// A correcting run, `extra` seconds owed beyond its rate's.
Plan decide_correction(const Observation& seen, double extra) {
    // One rate or two, the side file is kept wherever the boot id is read.
    if (seen.boot_error == 0) return decide_two_rates(seen, extra);
    // No boot id (some containers): today's one rate, and no side file;
    // said only when a second rate was asked for.
    Plan plan = decide_state(seen, nullptr, extra);
    if (plan.kind != Plan::Refuse && seen.off_rate) {
        plan.note = Plan::NoBootId;
        plan.note_error = seen.boot_error;
    }
    return plan;
}

}  // namespace

bool needs_measure(const Observation& seen) {
    return (seen.automatic || seen.rate) && seen.boot_error == 0 && seen.clocks.status == FileStatus::Ok &&
           seen.state.status == FileStatus::Ok && paired(seen.clocks.record, seen.state.record) &&
           seen.clocks.record.boot.id != seen.boot.id;
}

namespace {

Plan decide_run(const Observation& seen);

// A timer's rate or rates from its unit's name: "tickwise@10.57.timer",
// "tickwise-es@10.5:\x2d2.timer"; false when the instance is no rate.
bool timer_rate(std::string_view unit, StatusOwed& owed) {
    const std::size_t at = unit.find('@');
    if (at == std::string_view::npos || !unit.ends_with(".timer")) return false;
    if (unit.size() < at + 1 + 6) return false;
    const std::string_view instance{unit.data() + at + 1, unit.size() - at - 1 - 6};
    char text[128];
    std::size_t n = 0;
    for (std::size_t i = 0; i < instance.size() && n + 1 < sizeof text; ++i) {
        // systemd's escape of '-' in an instance
        const std::string_view at_i(instance.data() + i, instance.size() - i);
        if (at_i.starts_with("\\x2d") || at_i.starts_with("\\x2c")) {
            text[n++] = at_i[3] == 'd' ? '-' : ',';
            i += 3;
        } else {
            text[n++] = instance[i];
        }
    }
    text[n] = '\0';
    if (std::string_view(text) == AUTO) {
        owed.parsed = owed.automatic = true;
        return true;
    }
    const Rate rate = parse_rate(text);
    if (!rate.has_digits || !rate.well_formed || !rate.in_range || (rate.off_per_day && !rate.off_has_digits)) return false;
    owed.parsed = true;
    owed.rate = rate.per_day;
    owed.off_rate = rate.off_per_day;
    return true;
}

// What a correcting run at `owed`'s rates would owe now: the decision made
// as that run would make it, its total kept; nothing is done.
void owed_now(const Observation& seen, StatusOwed& owed) {
    Observation at = seen;
    at.mode = Observation::Correct;
    at.automatic = owed.automatic;
    at.rate = owed.automatic ? std::nullopt : std::optional{owed.rate};
    at.off_rate = owed.automatic ? std::nullopt : owed.off_rate;
    const Plan plan = decide_run(at);
    if (owed.automatic) {
        // At the rates auto would use now; none yet, nothing owed can be told.
        const Plan::Automatic& a = plan.automatic;
        owed.parsed = a.used;
        owed.rate = a.at;
        if (a.kind == FitKind::Two) owed.off_rate = a.off_at;
    }
    owed.known = plan.kind == Plan::Report || plan.kind == Plan::Step;
    owed.total = plan.total;
    if (plan.kind == Plan::Refuse && plan.refusal.kind == Refusal::StepOverADay) {
        owed.known = true;
        owed.total = static_cast<float>(plan.refusal.seconds);
    }
}

// How far the clock is off now by the readings' fit: the loss it expects
// now, less what tickwise stepped since the first reading. Its uncertainty
// is the rates' over the time since the fit's first reading.
void offset_now(const Observation& seen, const ReadingsView& view, ReadingsRecord now, StatusView& status) {
    const RateFit& fit = view.fit;
    if (fit.kind == FitKind::None) return;
    if (seen.boot_error == 0) count_run(now, seen.boot.id, seen.boot.monotonic, 0);
    const double clock = seconds_of(moment_of(seen.now, seen.now_nanoseconds));
    const double running = seconds_of(now.running);
    status.now_offset = predicted_loss(fit, clock, running) - static_cast<double>(now.stepped);
    const double on = days_of(running - fit.origin_running);
    const double off = days_of(clock - fit.origin_clock) - on;
    status.now_sigma = fit.kind == FitKind::Two ? fit.rate_sigma * on + fit.off_rate_sigma * (off > 0 ? off : -off)
                                                : fit.rate_sigma * days_of(clock - fit.origin_clock);
}

// --status: what is kept, what each timer enabled now (or the rate given)
// owes, what the readings say of the clock now, the RTC and NTP.
Plan decide_status(const Observation& seen) {
    Plan plan;
    plan.kind = Plan::Status;
    plan.directory = seen.directory;
    StatusView& s = plan.status;
    s.state = seen.state.status;
    s.record = seen.state.record;
    s.timers = seen.timers;
    s.rtc = seen.rtc;
    s.ntp = seen.clock_synchronised;
    s.rate_given = seen.status_rate.has_value();
    if (s.rate_given) {
        s.owed[0] = {.parsed = true, .rate = *seen.status_rate, .off_rate = seen.status_off_rate};
        owed_now(seen, s.owed[0]);
    } else {
        for (std::size_t i = 0; i < s.timers.count; ++i)
            if (timer_rate(s.timers.name[i].data(), s.owed[i])) owed_now(seen, s.owed[i]);
    }
    s.readings = seen.readings.status;
    if (s.readings == FileStatus::Ok) {
        plan.readings = seen.readings.record;
        plan.view = view_of(seen.readings.record);
        advise(plan.view, seen);
        plan.timers = seen.timers;
        offset_now(seen, plan.view, seen.readings.record, s);
    }
    if (seen.clocks.status == FileStatus::Ok && seen.state.status == FileStatus::Ok &&
        paired(seen.clocks.record, seen.state.record)) {
        s.measured_known = true;
        s.measured = seen.clocks.record.measured;
    }
    return plan;
}

// The rates auto would run a fit at, before its margin: the fit's, or,
// where one rate stands for readings that hold time off, the two rates it
// fitted roughly, when each is known to half itself or AUTO_ROUGH s a day.
struct AutoModel {
    FitKind kind = FitKind::None;
    double rate = 0.0, rate_sigma = 0.0, off_rate = 0.0, off_rate_sigma = 0.0;
};

AutoModel auto_model(const RateFit& fit, bool off_time) {
    AutoModel m;
    if (fit.kind == FitKind::Two || (fit.kind == FitKind::One && !off_time)) {
        m = {fit.kind, fit.rate, fit.rate_sigma, fit.off_rate, fit.off_rate_sigma};
        return m;
    }
    const auto rough = [](double value, double sigma) {
        return sigma == sigma && sigma <= std::max(0.5 * std::fabs(value), AUTO_ROUGH);
    };
    if (fit.kind == FitKind::One && rough(fit.rough_rate, fit.rough_rate_sigma) &&
        rough(fit.rough_off_rate, fit.rough_off_rate_sigma))
        m = {FitKind::Two, fit.rough_rate, fit.rough_rate_sigma, fit.rough_off_rate, fit.rough_off_rate_sigma};
    return m;
}

// Whether the fit leans on one reading: without any one of those it holds,
// it is no longer of its kind, or a rate moves by more than LEAN_SIGMAS of
// its sigma. So a rate that two readings only just define is
// checked by none, nor two rates that one evening's reading alone tells apart.
bool leans_on_one(const ReadingsRecord& record, const ReadingsView& v, bool off_time) {
    std::array<Reading, MAX_READINGS> in{};
    const std::size_t n = fitted_readings(record, v, in);
    const AutoModel m = auto_model(v.fit, off_time);
    // The newest was judged against the fit of the others as it stood.
    for (std::size_t j = 0; j + 1 < n; ++j) {
        in[j].excluded = true;
        const AutoModel without = auto_model(fit_rates({in.data(), n}), off_time);
        in[j].excluded = false;
        if (without.kind != m.kind) return true;
        if (std::fabs(without.rate - m.rate) > LEAN_SIGMAS * m.rate_sigma) return true;
        if (m.kind == FitKind::Two && std::fabs(without.off_rate - m.off_rate) > LEAN_SIGMAS * m.off_rate_sigma)
            return true;
    }
    return false;
}

// auto: a correcting run at the rates the readings give now, each less
// AUTO_SIGMAS of its uncertainty (forward, never more than the clock can
// have lost); before they give one, a run that keeps the baseline, the side
// file and the RTC, counts itself in the readings, and steps nothing. Says
// once a day when a reading is due.
Plan decide_auto(const Observation& seen) {
    Refusal refusal;
    if (!readings_usable(seen.readings, refusal)) return refuse(refusal);
    const ReadingsRecord record = seen.readings.status == FileStatus::Ok ? seen.readings.record : ReadingsRecord{};
    ReadingsView view = view_of(record);
    advise(view, seen);
    const RateFit& fit = view.fit;
    // The readings hold time off (one rate says why there are not two).
    const bool off_time = view.one_rate_why != ReadingsView::NoWhy;
    const AutoModel m = auto_model(fit, off_time);
    Plan::Automatic a;
    a.kind = m.kind;
    a.rate = m.rate, a.rate_sigma = m.rate_sigma, a.off_rate = m.off_rate, a.off_rate_sigma = m.off_rate_sigma;
    Observation at = seen;
    at.automatic = false;
    // A rate that one reading sets is checked by none: a slip in it would set it.
    const bool unchecked = m.kind != FitKind::None && leans_on_one(record, view, off_time);
    // Two readings that agree with each other and not with the rest: the
    // clock was set, or a slip made the rate; until the user chooses, none.
    bool disputed = false;
    for (std::size_t j = view.left_out; j < record.count; ++j) disputed = disputed || view.standing[j] == Standing::Shift;
    // One rate over readings that hold time off, and two not yet told apart
    // even roughly: either, counted at the other's, would put the clock
    // ahead: none until readings around power-offs tell them.
    const bool mixed = fit.kind == FitKind::One && m.kind == FitKind::None;
    if (fit.kind == FitKind::None || unchecked || disputed || mixed || !(m.rate < FASTEST_RATE)) {
        a.awaiting = record.count == 0          ? Plan::Automatic::NoReadings
                     : fit.kind == FitKind::None ? Plan::Automatic::ReadAgain
                     : disputed                  ? Plan::Automatic::Disputed
                     : mixed                     ? Plan::Automatic::TwoRatesNeeded
                     : unchecked                 ? Plan::Automatic::Unchecked
                                                 : Plan::Automatic::TooFast;
        // A rate known but unchecked: a day after the latest reading, at the soonest when it is due.
        const std::int64_t latest = record.count > 0 ? record.readings[record.count - 1].clock / NANOS_PER_SECOND : 0;
        a.read_again = !unchecked                                     ? view.read_again
                       : view.reading_due > latest + SECONDS_A_DAY ? latest + SECONDS_A_DAY
                       : view.reading_due != 0                      ? view.reading_due
                                                                    : latest + SECONDS_A_DAY;
        at.awaiting = true;
        at.rate = 0.0f;
        at.off_rate = 0.0f;
    } else {
        a.used = true;
        const double safe = m.rate - AUTO_SIGMAS * m.rate_sigma;
        a.at = static_cast<float>(safe > 0 ? safe : 0.0);
        a.off_at = m.kind == FitKind::Two ? static_cast<float>(m.off_rate - AUTO_SIGMAS * m.off_rate_sigma) : a.at;
        at.rate = a.at;
        at.off_rate = a.off_at;
        at.by_readings = true;
    }
    Plan plan = decide_run(at);
    // Once a day, from the moment a reading is due: the first run of each day since.
    if (a.used && view.reading_due != 0 && seen.now >= view.reading_due) {
        const std::int64_t before = seen.clocks.status == FileStatus::Ok
                                        ? seen.clocks.record.realtime / NANOS_PER_SECOND
                                        : full_last_update(seen.now, seen.state.record.last_update);
        a.reading_due = before < view.reading_due ||
                        (seen.now - view.reading_due) / SECONDS_A_DAY != (before - view.reading_due) / SECONDS_A_DAY;
    }
    plan.automatic = a;
    return plan;
}

// Every refusal, baseline, step and reading, chosen.
Plan decide_run(const Observation& seen) {
    if (seen.directory_removed) return refuse({.kind = Refusal::DirectoryRemoved, .error = ENOENT});
    if (seen.clock_error != 0) return refuse({.kind = Refusal::ClockUnreadable, .error = seen.clock_error});
    // Kept in nanoseconds since 1970, the present must fit: past 2116 it does
    // not, nor before 1970 for a reading.
    if (seen.now > LATEST_CLOCK || (seen.mode == Observation::Reading && seen.now < 0))
        return refuse({.kind = Refusal::ClockUnreadable, .error = EOVERFLOW});
    Refusal refusal;
    switch (seen.mode) {
    case Observation::Reading: return seen.set ? decide_set(seen) : decide_reading(seen);
    case Observation::ForgetReading: return decide_forget_reading(seen);
    case Observation::ListReadings: {
        if (!readings_usable(seen.readings, refusal)) return refuse(refusal);
        Plan plan;
        plan.kind = Plan::ListReadings;
        plan.readings = seen.readings.record;
        plan.view = view_of(seen.readings.record);
        advise(plan.view, seen);
        plan.timers = seen.timers;
        plan.directory = seen.directory;
        return plan;
    }
    case Observation::ForgetReadings: {
        Plan plan;
        plan.kind = Plan::ForgetReadings;
        plan.readings_exist = seen.readings.status != FileStatus::Missing;
        plan.readings_found = seen.readings.status;
        plan.readings = seen.readings.record;
        plan.directory = seen.directory;
        return plan;
    }
    case Observation::Status: return decide_status(seen);
    case Observation::Correct: break;
    }
    if (seen.automatic) return decide_auto(seen);
    // Without a rate the state is not read: the run records, as asked.
    if (!seen.rate) return record(seen.now, StateFault::None);
    Plan plan = decide_correction(seen, 0.0);
    // With readings kept, the run counts itself in their file, and the latest
    // reading's offset becomes owed.
    if (plan.kind != Plan::Report && plan.kind != Plan::Step) return plan;
    if (seen.readings.status != FileStatus::Ok) {
        plan.readings_unusable = seen.readings.status != FileStatus::Missing;
        return plan;
    }
    ReadingsRecord next = seen.readings.record;
    // Within the one-step limit: a reading that would take the step over it is not owed.
    std::size_t owed = MAX_READINGS;
    // Awaiting a rate nothing is owed, and the run is counted.
    if (seen.awaiting && seen.boot_error == 0) count_run(next, seen.boot.id, seen.boot.monotonic, 0);
    const double extra = seen.awaiting ? 0.0 : reading_owed(seen, next, plan, owed);
    if (extra > 0.0) {
        const Plan with_reading = decide_correction(seen, extra);
        if (with_reading.kind == Plan::Report || with_reading.kind == Plan::Step) plan = with_reading;
    }
    if (plan.kind == Plan::Step) {
        next.stepped = held(next.stepped, plan.seconds, STEPPED_LIMIT);
        if (owed != MAX_READINGS) {
            next.readings[owed].applied = true;
            plan.reading_owed = true;
        }
    }
    plan.readings = next;
    return plan;
}

}  // namespace

Plan decide(const Observation& seen) { return decide_run(seen); }

namespace {

template <class Codec>
void change(FileChanges& changes, const typename Codec::Record& record,
            DiagnosticKey failed = file_row(Codec::ID).cannot_save) {
    FileChange& c = changes.change[changes.count++];
    replacing<Codec>(c, record);
    c.failed = failed;
}

}  // namespace

FileChanges file_changes(const Plan& plan) {
    FileChanges changes;
    if (plan.kind == Plan::Record) change<StateCodec>(changes, plan.record, DIAG_CANNOT_RECORD_STATE);
    if (plan.kind == Plan::Step || plan.rebased) change<StateCodec>(changes, plan.record);
    if (plan.clocks) change<ClocksCodec>(changes, *plan.clocks);
    if (plan.readings && (plan.kind == Plan::Report || plan.kind == Plan::Step || plan.kind == Plan::Reading ||
                          plan.kind == Plan::ForgetReading))
        change<ReadingsCodec>(changes, *plan.readings);
    if (plan.kind == Plan::ForgetReadings && plan.readings_exist) {
        FileChange& c = changes.change[changes.count++];
        c.id = FileId::Readings;
        c.remove = true;
        c.failed = DIAG_CANNOT_REMOVE_READINGS;
    }
    return changes;
}

}  // namespace tickwise
