// The run's decision, from what it observed to what it will do: refusals,
// damaged records, baselines, due and not due. No fake: the decision reads
// nothing and changes nothing.

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

#include "core/plan.h"
#include "scratch.h"

namespace tickwise {
namespace {

using testing::utc;

const std::int64_t NOW = utc(1996, 1, 16, 20, 0, 0);
const std::int32_t LAST = static_cast<std::int32_t>(utc(1996, 1, 15, 8, 0, 0));  // 1.5 days before
const std::int32_t NOW32 = static_cast<std::int32_t>(NOW);
constexpr std::int64_t DAY = 86400;

template <class Load>
Load with_status(FileStatus status) {
    Load load;
    load.status = status;
    return load;
}
StateLoad loaded(std::int32_t last_update, float carry) {
    StateLoad load = with_status<StateLoad>(FileStatus::Ok);
    load.record = {last_update, carry};
    return load;
}
StateLoad damaged(StateFault fault) {
    StateLoad load = with_status<StateLoad>(FileStatus::Damaged);
    load.damage = fault;
    return load;
}
StateLoad refused(FileRefusal why) {
    StateLoad load = with_status<StateLoad>(FileStatus::Refused);
    load.refused = why;
    return load;
}
StateLoad only_state(FileStatus status) { return with_status<StateLoad>(status); }
StateLoad failed(int error) {
    StateLoad load = with_status<StateLoad>(FileStatus::Failed);
    load.error = error;
    return load;
}

struct DecideCase {
    const char* name;
    Observation seen;
    Plan::Kind kind;
    // Refuse:
    Refusal::Kind refusal = Refusal::DirectoryRemoved;
    int error = 0;
    FileRefusal refused = FileRefusal::None;
    StateFault fault = StateFault::None;  // the damage a Record replaces
    // Record, Step:
    StateRecord record{};
    // Report, Step:
    float total = 0.0f;
    std::int64_t seconds = 0;
    bool ntp_warning = false;
};

void PrintTo(const DecideCase& k, std::ostream* os) { *os << k.name; }

Observation seen(std::optional<float> rate, StateLoad state, std::int64_t now = NOW) {
    Observation o;
    o.rate = rate;
    o.now = now;
    o.state = state;
    // The boot id read and no side file yet, as at the first run after an upgrade.
    o.clocks = with_status<ClocksLoad>(FileStatus::Missing);
    return o;
}

Observation synchronised(Observation o) {
    o.clock_synchronised = true;
    return o;
}

std::vector<DecideCase> cases() {
    using P = Plan;
    using R = Refusal;
    using F = StateFault;
    Observation removed = seen(10, loaded(LAST, 0.25f));
    removed.directory_removed = true;
    Observation no_clock = seen(10, loaded(LAST, 0.25f));
    no_clock.clock_error = EOVERFLOW;
    return {
        // The worked example: 15 s owed and a quarter carried.
        {.name = "due", .seen = seen(10, loaded(LAST, 0.25f)), .kind = P::Step, .record = {NOW32, 0.25f},
         .total = 15.25f, .seconds = 15},
        {.name = "due_with_another_corrector", .seen = synchronised(seen(10, loaded(LAST, 0.25f))), .kind = P::Step,
         .record = {NOW32, 0.25f}, .total = 15.25f, .seconds = 15, .ntp_warning = true},
        {.name = "not_due", .seen = seen(0.4f, loaded(LAST, 0.25f)), .kind = P::Report, .total = 0.85f},
        {.name = "exactly_one_second", .seen = seen(1, loaded(static_cast<std::int32_t>(NOW - DAY), 0.0f)), .kind = P::Step,
         .record = {NOW32, 0.0f}, .total = 1.0f, .seconds = 1},
        {.name = "just_under_a_second", .seen = seen(1, loaded(static_cast<std::int32_t>(NOW - DAY + 1), 0.0f)),
         .kind = P::Report, .total = 0.99998844f},
        // Never set back: a gaining clock, a record a little ahead, a carry that lifts a negative total.
        {.name = "gaining_clock", .seen = seen(-10, loaded(LAST, 0.25f)), .kind = P::Report, .total = -14.75f},
        {.name = "record_ahead_within_a_day", .seen = seen(10, loaded(NOW32 + 3600, 0.75f)), .kind = P::Report,
         .total = 0.33333334f},
        {.name = "rate_zero", .seen = seen(0, loaded(LAST, 0.25f)), .kind = P::Report, .total = 0.25f},
        // A day is stepped; a second more is refused.
        {.name = "a_day_is_stepped", .seen = seen(57600, loaded(LAST, 0.25f)), .kind = P::Step,
         .record = {NOW32, 0.25f}, .total = 86400.25f, .seconds = 86400},
        {.name = "over_a_day_is_refused", .seen = seen(57601, loaded(LAST, 0.25f)), .kind = P::Refuse,
         .refusal = R::StepOverADay},
        {.name = "record_a_day_and_a_second_ahead", .seen = seen(10, loaded(static_cast<std::int32_t>(NOW + DAY + 1), 0)),
         .kind = P::Refuse, .refusal = R::RecordAhead},
        {.name = "record_over_ten_years_old", .seen = seen(10, loaded(LAST, 0), utc(2006, 1, 16, 20, 0, 0)),
         .kind = P::Refuse, .refusal = R::RecordTooOld},
        // Baselines: asked for, a first run, a damaged record.
        {.name = "no_rate_records", .seen = seen(std::nullopt, {}), .kind = P::Record, .record = {NOW32, 0.0f}},
        {.name = "no_state_records", .seen = seen(10, with_status<StateLoad>(FileStatus::Missing)), .kind = P::Record, .record = {NOW32, 0.0f}},
        {.name = "short_state_records", .seen = seen(10, damaged(F::Short)), .kind = P::Record,
         .fault = F::Short, .record = {NOW32, 0.0f}},
        {.name = "carry_over_a_second_records", .seen = seen(10, damaged(F::CarryOverASecond)),
         .kind = P::Record, .fault = F::CarryOverASecond, .record = {NOW32, 0.0f}},
        // Nothing changed, and the run fails.
        {.name = "symbolic_link_refused", .seen = seen(10, refused(FileRefusal::SymbolicLink)),
         .kind = P::Refuse, .refusal = R::FileRefused, .refused = FileRefusal::SymbolicLink},
        {.name = "unreadable_state", .seen = seen(10, failed(EIO)), .kind = P::Refuse,
         .refusal = R::FileUnreadable, .error = EIO},
        {.name = "unreadable_clock", .seen = no_clock, .kind = P::Refuse, .refusal = R::ClockUnreadable,
         .error = EOVERFLOW},
        {.name = "removed_directory", .seen = removed, .kind = P::Refuse, .refusal = R::DirectoryRemoved, .error = ENOENT},
    };
}

class Decide : public ::testing::TestWithParam<DecideCase> {};

TEST_P(Decide, ChoosesThePlan) {
    const DecideCase& k = GetParam();
    const Plan plan = decide(k.seen);
    ASSERT_EQ(plan.kind, k.kind);
    // One rate keeps the side file and sets the RTC as two do, and a side file
    // still missing is no news to a run at one rate.
    const bool kept = k.seen.rate && plan.kind != Plan::Refuse;
    EXPECT_EQ(plan.clocks.has_value(), kept);
    EXPECT_EQ(plan.set_rtc, kept);
    EXPECT_EQ(plan.note, Plan::NoNote);
    switch (plan.kind) {
    case Plan::Refuse:
        EXPECT_EQ(plan.refusal.kind, k.refusal);
        EXPECT_EQ(plan.refusal.error, k.error);
        EXPECT_EQ(plan.refusal.refused, k.refused);
        EXPECT_EQ(plan.refusal.file, FileId::State);
        break;
    case Plan::Record:
        EXPECT_EQ(plan.damage, k.fault);
        EXPECT_EQ(plan.record.last_update, k.record.last_update);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(plan.record.carry), 0u);
        break;
    case Plan::Report:
    case Plan::Step:
        EXPECT_EQ(plan.total, k.total);
        EXPECT_EQ(plan.measurement.now, k.seen.now);
        EXPECT_EQ(plan.measurement.carried_in, k.seen.state.record.carry);
        if (plan.kind == Plan::Report) break;
        EXPECT_EQ(plan.seconds, k.seconds);
        EXPECT_EQ(plan.record.last_update, k.record.last_update);
        EXPECT_EQ(plan.record.carry, k.record.carry);
        EXPECT_EQ(plan.old_record.last_update, k.seen.state.record.last_update);
        EXPECT_EQ(plan.ntp_warning, k.ntp_warning);
        break;
    case Plan::Reading:
    case Plan::ListReadings:
    case Plan::ForgetReadings:
    case Plan::ForgetReading: FAIL() << "a correcting run's plan";
    case Plan::Status: FAIL() << "a correcting run's plan";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Decide, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusals carry what their lines show.
TEST(Decide, ARefusalCarriesItsLinesValues) {
    const Plan over = decide(seen(57601, loaded(LAST, 0.25f)));
    EXPECT_EQ(over.refusal.seconds, 86401);
    EXPECT_EQ(over.refusal.elapsed, 129600);
    EXPECT_EQ(over.refusal.rate, 57601.0f);
    const Plan ahead = decide(seen(10, loaded(static_cast<std::int32_t>(NOW + DAY + 1), 0)));
    EXPECT_EQ(ahead.refusal.record, NOW + DAY + 1);
    EXPECT_EQ(ahead.refusal.now, NOW);
}

// Two rates: running time at RATE, the rest at OFFRATE, the side file it
// leaves, and one rate with a warning when the side file cannot be trusted.
const BootId BOOT_A{1, 2, 3};
const BootId BOOT_B{9, 9, 9};
constexpr std::int64_t NS = 1'000'000'000;

ClocksRecord side(BootId id, std::int64_t monotonic, StateRecord paired_with = {LAST, 0.25f}) {
    ClocksRecord r;
    r.paired = encode_state(paired_with);
    r.boot.id = id;
    r.boot.monotonic = monotonic;
    r.stepped_total = 100;
    return r;
}

Observation two_rates(float rate, float off_rate, BootId id, std::int64_t monotonic, ClocksLoad clocks) {
    Observation o = seen(rate, loaded(LAST, 0.25f));
    o.off_rate = off_rate;
    o.boot.id = id;
    o.boot.monotonic = monotonic;
    o.clocks = clocks;
    return o;
}

ClocksLoad ok(ClocksRecord r) {
    ClocksLoad load = with_status<ClocksLoad>(FileStatus::Ok);
    load.record = r;
    return load;
}
ClocksLoad only(FileStatus status) { return with_status<ClocksLoad>(status); }

TEST(DecideTwoRates, RunningAtRateTheRestAtOffRate) {
    // The same boot throughout, 1.5 days of running: as one rate.
    const Plan same = decide(two_rates(10, 2, BOOT_A, 129600 * NS, ok(side(BOOT_A, 0))));
    ASSERT_EQ(same.kind, Plan::Step);
    EXPECT_EQ(same.total, 15.25f);
    EXPECT_EQ(same.note, Plan::NoNote);
    ASSERT_TRUE(same.clocks);
    EXPECT_EQ(same.clocks->paired, encode_state({NOW32, 0.25f}));
    EXPECT_EQ(same.clocks->running, 0);
    EXPECT_EQ(same.clocks->stepped, 15);
    EXPECT_EQ(same.clocks->stepped_total, 115);
    EXPECT_EQ(same.clocks->boot.id, BOOT_A);
    EXPECT_TRUE(same.set_rtc);

    // A new boot 10 h ago, its RTC measured: all 36 h at the RTC's 2 s a day
    // (the measure holds what the clock lost against the RTC since the boot),
    // and the 0.4 s the measure found.
    Observation rebooted = two_rates(10, 2, BOOT_B, 36000 * NS, ok(side(BOOT_A, 0)));
    EXPECT_TRUE(needs_measure(rebooted));
    rebooted.measure_error = 0;
    rebooted.behind_rtc = 0.4;
    const Plan boot = decide(rebooted);
    ASSERT_EQ(boot.kind, Plan::Step);
    EXPECT_FLOAT_EQ(boot.measurement.accrued, 2.0f * 129600 / 86400 + 0.4f);
    EXPECT_EQ(boot.seconds, 3);
    // Not measured (no RTC): 10 h at 10 s a day, the other 26 h at 2 s a day.
    rebooted.measure_error = ENOENT;
    const Plan unmeasured = decide(rebooted);
    EXPECT_FLOAT_EQ(unmeasured.measurement.accrued, 10.0f * 36000 / 86400 + 2.0f * 93600 / 86400);

    // An RTC that gains 20 s a day leaves the clock ahead after the night:
    // nothing is stepped back, and the balance waits in the side file.
    Observation gained = two_rates(10, -20, BOOT_B, 36000 * NS, ok(side(BOOT_A, 0)));
    gained.measure_error = 0;
    gained.behind_rtc = 0.4;
    const Plan ahead = decide(gained);
    ASSERT_EQ(ahead.kind, Plan::Report);
    EXPECT_LT(ahead.total, 0.0f);
    ASSERT_TRUE(ahead.clocks);
    EXPECT_EQ(ahead.clocks->paired, encode_state({LAST, 0.25f}));
    EXPECT_EQ(ahead.clocks->running, 0);
    EXPECT_DOUBLE_EQ(ahead.clocks->measured, 0.4);
    EXPECT_TRUE(ahead.set_rtc);

    // Not due within one boot: the running time gathers for the next run.
    ClocksRecord earlier = side(BOOT_A, 5000 * NS);
    earlier.running = 1000 * NS;
    earlier.stepped = 3;
    const Plan gathering = decide(two_rates(0.1f, 0.1f, BOOT_A, 5100 * NS, ok(earlier)));
    ASSERT_EQ(gathering.kind, Plan::Report);
    EXPECT_FALSE(needs_measure(two_rates(0.1f, 0.1f, BOOT_A, 5100 * NS, ok(earlier))));
    EXPECT_EQ(gathering.clocks->running, 1100 * NS);
    EXPECT_EQ(gathering.clocks->stepped, 3);
}

TEST(DecideTwoRates, AnUntrustedSideFileIsOneRateOnceWithAWarning) {
    struct Row {
        const char* name;
        ClocksLoad clocks;
        Plan::Note note;
    };
    for (const Row& k : {Row{"missing", only(FileStatus::Missing), Plan::ClocksMissing},
                         Row{"damaged", only(FileStatus::Damaged), Plan::ClocksDamaged},
                         Row{"paired_with_another_record", ok(side(BOOT_A, 0, {LAST, 0.5f})), Plan::ClocksMismatched}}) {
        const Observation o = two_rates(10, 100, BOOT_B, 3600 * NS, k.clocks);
        EXPECT_FALSE(needs_measure(o)) << k.name;
        const Plan plan = decide(o);
        ASSERT_EQ(plan.kind, Plan::Step) << k.name;
        EXPECT_EQ(plan.total, 15.25f) << k.name << ": all of it at the first rate";
        EXPECT_EQ(plan.note, k.note) << k.name;
        ASSERT_TRUE(plan.clocks) << k.name << ": written anew";
        EXPECT_EQ(plan.clocks->paired, encode_state({NOW32, 0.25f})) << k.name;
    }
    // No boot id: one rate, and no side file to keep.
    Observation no_boot = two_rates(10, 100, BOOT_B, 3600 * NS, ok(side(BOOT_A, 0)));
    no_boot.boot_error = ENOENT;
    const Plan one = decide(no_boot);
    EXPECT_EQ(one.kind, Plan::Step);
    EXPECT_EQ(one.total, 15.25f);
    EXPECT_EQ(one.note, Plan::NoBootId);
    EXPECT_FALSE(one.clocks);
    EXPECT_FALSE(one.set_rtc);
    // A side file that is a link is refused, as the state file is.
    const Plan link = decide(two_rates(10, 2, BOOT_A, 0, only(FileStatus::Refused)));
    ASSERT_EQ(link.kind, Plan::Refuse);
    EXPECT_EQ(link.refusal.kind, Refusal::FileRefused);
    EXPECT_EQ(link.refusal.file, FileId::Clocks);
    // A baseline with two rates starts the side file, quietly.
    Observation first = two_rates(10, 2, BOOT_A, 0, only(FileStatus::Missing));
    first.state = with_status<StateLoad>(FileStatus::Missing);
    const Plan baseline = decide(first);
    ASSERT_EQ(baseline.kind, Plan::Record);
    EXPECT_EQ(baseline.note, Plan::NoNote);
    ASSERT_TRUE(baseline.clocks);
    EXPECT_EQ(baseline.clocks->paired, encode_state({NOW32, 0.0f}));
    EXPECT_TRUE(baseline.set_rtc);
}

// One rate keeps the side file too, and is counted as two whose OFFRATE is
// RATE: a new boot's measure made up, the last step's seconds out of the
// elapsed time; only a damaged side file is worth a line.
Observation one_rate(float rate, BootId id, ClocksLoad clocks) {
    Observation o = seen(rate, loaded(LAST, 0.25f));
    o.boot.id = id;
    o.boot.monotonic = 3600 * NS;
    o.clocks = clocks;
    return o;
}

TEST(DecideOneRate, MakesUpTheBootsMeasureAndKeepsTheSideFile) {
    // A new boot: measured, and the 0.4 s the kernel's read of the RTC lost added.
    Observation rebooted = one_rate(10, BOOT_B, ok(side(BOOT_A, 0)));
    EXPECT_TRUE(needs_measure(rebooted));
    rebooted.measure_error = 0;
    rebooted.behind_rtc = 0.4;
    const Plan boot = decide(rebooted);
    ASSERT_EQ(boot.kind, Plan::Step);
    EXPECT_FLOAT_EQ(boot.measurement.accrued, 15.4f);
    EXPECT_EQ(boot.seconds, 15);
    EXPECT_NEAR(boot.record.carry, 0.65f, 1e-6f);
    ASSERT_TRUE(boot.clocks);
    EXPECT_EQ(boot.clocks->boot.id, BOOT_B);
    EXPECT_EQ(boot.clocks->measured, 0.0);
    EXPECT_TRUE(boot.set_rtc);
    // Unmeasured (no RTC): all of it at the one rate.
    rebooted.measure_error = ENOENT;
    EXPECT_FLOAT_EQ(decide(rebooted).total, 15.25f);
    // One rate counts the step that wrote the record as elapsed time, as it always has.
    ClocksRecord after_step = side(BOOT_A, 0);
    after_step.stepped = 15;
    EXPECT_FLOAT_EQ(decide(one_rate(10, BOOT_A, ok(after_step))).total, 15.25f);
    // No boot id: one rate as ever, no side file, the RTC set after a step only, and nothing said.
    Observation plain = seen(10, loaded(LAST, 0.25f));
    plain.boot_error = ENOENT;
    const Plan without = decide(plain);
    EXPECT_EQ(without.total, 15.25f);
    EXPECT_FALSE(without.clocks);
    EXPECT_FALSE(without.set_rtc);
    EXPECT_EQ(without.note, Plan::NoNote);
    // Not due: the measure waits in the side file, as with two rates.
    Observation slow = one_rate(0.1f, BOOT_B, ok(side(BOOT_A, 0)));
    slow.measure_error = 0;
    slow.behind_rtc = 0.3;
    const Plan waits = decide(slow);
    ASSERT_EQ(waits.kind, Plan::Report);
    EXPECT_FLOAT_EQ(waits.total, 0.1f * 1.5f + 0.3f + 0.25f);
    ASSERT_TRUE(waits.clocks);
    EXPECT_DOUBLE_EQ(waits.clocks->measured, 0.3);
    EXPECT_EQ(waits.clocks->paired, encode_state({LAST, 0.25f}));
}

TEST(DecideOneRate, SaysOnlyADamagedSideFile) {
    struct Row {
        const char* name;
        ClocksLoad clocks;
        Plan::Note note;
    };
    for (const Row& k : {Row{"missing", only(FileStatus::Missing), Plan::NoNote},
                         Row{"damaged", only(FileStatus::Damaged), Plan::BootsUncounted},
                         Row{"paired_with_another_record", ok(side(BOOT_A, 0, {LAST, 0.5f})), Plan::NoNote}}) {
        const Observation o = one_rate(10, BOOT_B, k.clocks);
        EXPECT_FALSE(needs_measure(o)) << k.name;
        const Plan plan = decide(o);
        ASSERT_EQ(plan.kind, Plan::Step) << k.name;
        EXPECT_EQ(plan.total, 15.25f) << k.name;
        EXPECT_EQ(plan.note, k.note) << k.name;
        ASSERT_TRUE(plan.clocks) << k.name << ": written anew";
        EXPECT_EQ(plan.clocks->paired, encode_state({NOW32, 0.25f})) << k.name;
    }
    const Plan link = decide(one_rate(10, BOOT_A, only(FileStatus::Refused)));
    ASSERT_EQ(link.kind, Plan::Refuse);
    EXPECT_EQ(link.refusal.file, FileId::Clocks);
}

// Readings of a trusted clock: what a reading keeps and gives, what it
// refuses, and what a correcting run owes for the latest one.
Observation reading(const char* text, std::int64_t now, ReadingsLoad kept, std::int64_t monotonic, bool behind = false) {
    Observation o;
    o.mode = Observation::Reading;
    o.reading = text;
    o.behind = behind;
    o.now = now;
    o.boot.id = BOOT_A;
    o.boot.monotonic = monotonic;
    o.boot.boottime = monotonic;
    o.readings = kept;
    // As the run reads it before the decision: in TZ's local time.
    if (!behind) o.reading_time = parse_reading_time(text, now, READING_SIGMA);
    return o;
}

ReadingsLoad no_readings() { return with_status<ReadingsLoad>(FileStatus::Missing); }
ReadingsLoad kept(const ReadingsRecord& r) {
    ReadingsLoad load = with_status<ReadingsLoad>(FileStatus::Ok);
    load.record = r;
    return load;
}

TEST(DecideReadings, KeepTheReadingAndFitTheRate) {
    setenv("TZ", "UTC", 1), tzset();
    const std::int64_t t0 = utc(2026, 12, 20, 12, 0, 0);
    const Plan first = decide(reading("2026-12-20 12:00:00", t0, no_readings(), 1000 * NS));
    ASSERT_EQ(first.kind, Plan::Reading);
    ASSERT_TRUE(first.readings);
    EXPECT_EQ(first.readings->count, 1u);
    EXPECT_EQ(first.readings->readings[0].offset, 0.0);
    EXPECT_EQ(first.readings->readings[0].sigma, 0.3);
    EXPECT_EQ(first.view.fit.kind, FitKind::None);
    EXPECT_EQ(first.view.read_again, t0 + 86400);

    // The README's example: 3.5 days on, 27 s behind after tickwise stepped
    // 10 s: 37 s lost, 10.57 s a day.
    ReadingsRecord r = *first.readings;
    count_run(r, BOOT_A, 2000 * NS, 10);
    const std::int64_t t1 = t0 + 302400;
    // The clock ran 302390 s: the other 10 s were the step.
    const Plan second = decide(reading("27", t1, kept(r), (1000 + 302390) * NS, true));
    ASSERT_EQ(second.kind, Plan::Reading);
    EXPECT_EQ(second.readings->count, 2u);
    EXPECT_EQ(second.readings->readings[1].stepped, 10);
    EXPECT_EQ(second.readings->readings[1].sigma, 1.0);
    ASSERT_EQ(second.view.fit.kind, FitKind::One);
    EXPECT_NEAR(second.view.fit.rate, 37.0 / 3.5, 1e-9);

    // While an NTP service keeps the clock a reading tells nothing of its rate: refused.
    Observation synced = reading("27", t1, kept(r), (1000 + 302390) * NS, true);
    synced.clock_synchronised = true;
    const Plan refused = decide(synced);
    ASSERT_EQ(refused.kind, Plan::Refuse);
    EXPECT_EQ(refused.refusal.kind, Refusal::ReadingUnderNtp);
    // One an older run kept so leaves out the readings before it, and names NTP.
    ReadingsRecord synced_file = *second.readings;
    synced_file.readings[1].synchronised = true;
    Observation listing;
    listing.mode = Observation::ListReadings;
    listing.now = t1;
    listing.readings = kept(synced_file);
    const Plan left = decide(listing);
    EXPECT_EQ(left.view.left_out, 1u);
    EXPECT_TRUE(left.view.left_out_by_ntp);
    EXPECT_EQ(left.view.fit.kind, FitKind::None);
    // Within one boot the clock moved 100 s more than tickwise stepped: set by something else.
    Observation moved = reading("27", t1, kept(r), (1000 + 302390 - 100) * NS, true);
    EXPECT_EQ(decide(moved).view.left_out, 1u);
}

TEST(DecideReadings, RefuseWhatIsNoTimeOrNoClockCouldMean) {
    setenv("TZ", "UTC", 1), tzset();
    const std::int64_t t0 = utc(2026, 12, 20, 12, 0, 0);
    struct Row {
        const char* name;
        Observation seen;
        Refusal::Kind refusal;
    };
    ReadingsRecord one = *decide(reading("12:00:00", t0, no_readings(), 0)).readings;
    ReadingsLoad damaged;
    damaged.status = FileStatus::Damaged;
    for (const Row& k : {Row{"not_a_time", reading("25:61:00", t0, no_readings(), 0), Refusal::NotATime},
                         Row{"no_such_date", reading("2026-02-30 12:00:00", t0, no_readings(), 0), Refusal::NoSuchTime},
                         Row{"not_seconds", reading("ten", t0, no_readings(), 0, true), Refusal::NotSeconds},
                         Row{"over_a_day", reading("2026-12-22 12:00:01", t0, no_readings(), 0), Refusal::OffsetOverADay},
                         // An hour off a day later, where no clock tickwise corrects could lose that much.
                         Row{"an_hour_off", reading("2026-12-21 13:00:05", t0 + 86400, kept(one), 86400 * NS),
                             Refusal::MissesByAnHour},
                         Row{"damaged_file", reading("12:00:00", t0, damaged, 0), Refusal::ReadingsDamaged}}) {
        const Plan plan = decide(k.seen);
        ASSERT_EQ(plan.kind, Plan::Refuse) << k.name;
        EXPECT_EQ(plan.refusal.kind, k.refusal) << k.name;
    }
}

TEST(DecideReadings, ACorrectingRunOwesTheLatestReadingAndCountsItsStep) {
    // The state owes 15.25 s; the latest reading, a day ago, found 40 s (the
    // one before it, an hour earlier, agrees) and the rate has lost 10 s
    // since: 50 s owed in all.
    Observation o = seen(10, loaded(LAST, 0.25f));
    o.boot.id = BOOT_A;
    o.boot.monotonic = o.boot.boottime = 90000 * NS;
    ReadingsRecord r;
    r.boot = BOOT_A;
    r.monotonic = 3600 * NS;
    KeptReading before;
    before.clock = (NOW - 90000) * NS;
    before.offset = 39.6;
    before.sigma = 0.3;
    before.boot = BOOT_A;
    add_reading(r, before);
    KeptReading k;
    k.clock = (NOW - 86400) * NS;
    k.offset = 40.0;
    k.sigma = 0.3;
    k.boot = BOOT_A;
    k.monotonic = k.boottime = 3600 * NS;
    add_reading(r, k);
    o.readings = kept(r);
    const Plan plan = decide(o);
    ASSERT_EQ(plan.kind, Plan::Step);
    EXPECT_EQ(plan.seconds, 50);
    ASSERT_TRUE(plan.readings);
    EXPECT_EQ(plan.readings->stepped, 50);
    EXPECT_EQ(plan.readings->running, (90000 - 3600) * NS);
    EXPECT_TRUE(plan.readings->readings[1].applied);
    EXPECT_TRUE(plan.reading_owed);
    // Once owed, it is not owed again.
    Observation later = o;
    later.readings = kept(*plan.readings);
    EXPECT_EQ(decide(later).seconds, 15);
    // Set by hand since: within the boot the clock moved 60 s more than
    // tickwise stepped, and the reading is no longer owed.
    Observation set_by_hand = o;
    set_by_hand.boot.boottime -= 60 * NS;
    const Plan after_hand = decide(set_by_hand);
    EXPECT_EQ(after_hand.seconds, 15);
    EXPECT_TRUE(after_hand.readings->readings[1].applied);
    // Alone, nothing corroborates it, and it is not owed.
    ReadingsRecord alone = r;
    alone.readings[0] = alone.readings[1];
    alone.readings[1] = {};
    alone.count = 1;
    o.readings = kept(alone);
    EXPECT_EQ(decide(o).seconds, 15);
    EXPECT_FALSE(decide(o).readings->readings[0].applied);
    // A reading that found the clock less behind than the state owes adds nothing.
    r.readings[0].offset = 1.0 - 0.4;
    r.readings[1].offset = 1.0;
    o.readings = kept(r);
    EXPECT_EQ(decide(o).seconds, 15);
}

// Readings as a user takes them, slips and all: where each stands, and what
// the next correcting run at 7.3 s a day makes up. The state owes 11.2 s; a
// reading is owed beyond that only where it stands Fitted.
struct Taken {
    double hours;   // before NOW
    double offset;  // seconds behind
    bool applied = false;  // made up by a run since
};

struct SlipCase {
    const char* name;
    std::vector<Taken> readings;
    std::vector<Standing> standing;
    std::int64_t seconds;  // the next run's step
};

ReadingsRecord readings_of(const std::vector<Taken>& taken) {
    ReadingsRecord r;
    r.boot = BOOT_A;
    r.monotonic = 3600 * NS;
    for (const Taken& t : taken) {
        KeptReading k;
        const std::int64_t before = static_cast<std::int64_t>(t.hours * 3600.0) * NS;
        k.clock = NOW * NS - before;
        k.offset = t.offset;
        k.sigma = 0.3;
        k.boot = BOOT_A;
        k.monotonic = k.boottime = 100000 * NS * 10 - before;
        k.running = r.running;
        k.applied = t.applied;
        add_reading(r, k);
    }
    r.monotonic = 100000 * NS * 10 - 3600 * NS;
    return r;
}

// Ten days of consistent readings at 7.3 s a day, the last a day before NOW,
// each made up by a run since.
std::vector<Taken> ten_days(std::vector<Taken> then) {
    std::vector<Taken> r;
    for (int day = 10; day >= 1; --day) r.push_back({day * 24.0, 1.0 + 7.3 * (10 - day), true});
    r.insert(r.end(), then.begin(), then.end());
    return r;
}

TEST(DecideReadings, NoSlipPutsTheClockAhead) {
    using S = Standing;
    const std::vector<S> ten(10, S::Fitted);
    const auto with = [&](std::vector<S> more) {
        std::vector<S> r = ten;
        r.insert(r.end(), more.begin(), more.end());
        return r;
    };
    const SlipCase rows[] = {
        // TZ unset while the phone shows local time: an hour off, first of all.
        {"first_reading_an_hour_off", {{1, 3605}}, {S::Unconfirmed}, 11},
        // Confirmed a minute later: a clock really minutes behind is made up;
        // an hour off twice is the one wrong zone typed twice, and only --set
        // says otherwise.
        {"minutes_off_confirmed", {{1, 400}, {1 - 1.0 / 60, 400.2}}, {S::Fitted, S::Fitted}, 400},
        {"an_hour_off_twice", {{1, 3605}, {1 - 1.0 / 60, 3605.2}}, {S::Unconfirmed, S::Unconfirmed}, 11},
        // The slip seen and the true offset typed next: only it is made up.
        // The slip seen and the true offset typed next: it stands alone until
        // one more agrees with it, and only it is made up.
        {"an_hour_off_then_right", {{1, 3605}, {1 - 1.0 / 60, 25}}, {S::Unconfirmed, S::Fitted}, 11},
        {"an_hour_off_then_right_twice", {{1, 3605}, {1 - 1.0 / 60, 25}, {1 - 2.0 / 60, 25.1}},
         {S::Unconfirmed, S::Fitted, S::Fitted}, 25},
        // The first reading typed 30 s late: nothing yet tells it from the
        // clock, and it is not made up until another agrees with it.
        {"a_first_reading_alone", {{1, 35}}, {S::Fitted}, 11},
        {"a_first_reading_confirmed", {{1, 35}, {1 - 1.0 / 60, 35.1}}, {S::Fitted, S::Fitted}, 35},
        {"a_first_reading_then_the_right_one", {{1, 35}, {1 - 1.0 / 60, 5}}, {S::Fitted, S::Outlier}, 11},
        // Two more a minute apart that agree outvote the first; Enter pressed
        // twice on one slip outvotes nothing.
        {"a_first_reading_outvoted", {{1, 65}, {1 - 1.0 / 60, 35}, {1 - 2.0 / 60, 35.1}},
         {S::Outvoted, S::Fitted, S::Fitted}, 35},
        {"a_slip_typed_twice", {{1, 5}, {1 - 1.0 / 60, 35}, {1 - 1.0 / 60 - 1.0 / 3600, 35}},
         {S::Fitted, S::Shift, S::Shift}, 11},
        // Enter pressed 14 s late after ten consistent days: an outlier.
        {"enter_pressed_early", ten_days({{1, 1.0 + 7.3 * 10 + 14}}), with({S::Outlier}), 11},
        // Two that agree with each other and not with the ten: the clock was set.
        {"the_clock_set_between",
         ten_days({{2, 1.0 + 7.3 * 9.96 + 300}, {1, 1.0 + 7.3 * 10 + 300}}), with({S::Shift, S::Shift}), 11},
        // On the trend, the latest is made up; 40 s off it, it is not.
        {"a_reading_on_the_trend", ten_days({{0.5, 1.0 + 7.3 * 10.02}}), with({S::Fitted}), 74},
        {"a_reading_40_s_off_the_trend", ten_days({{0.5, 1.0 + 7.3 * 10.02 + 40}}), with({S::Outlier}), 11},
    };
    for (const SlipCase& k : rows) {
        Observation o = seen(7.3f, loaded(LAST, 0.25f));
        o.boot.id = BOOT_A;
        o.boot.monotonic = o.boot.boottime = 100000 * NS * 10;
        o.readings = kept(readings_of(k.readings));
        const ReadingsView v = [&] {
            Observation list = o;
            list.mode = Observation::ListReadings;
            return decide(list).view;
        }();
        for (std::size_t i = 0; i < k.standing.size(); ++i)
            EXPECT_EQ(v.standing[i], k.standing[i]) << k.name << ": reading " << i + 1;
        EXPECT_EQ(decide(o).seconds, k.seconds) << k.name;
    }
}

// The decision reads no zone: the same observation gives the same plan
// whatever TZ says when it is decided.
// auto corrects only at a rate the readings check: none before there is
// one, none that two readings only just define or one reading leans on,
// none while two agree with each other and not with the rest, none where
// one rate would count nights at the day's rate; then the rate less its
// sigma. The machine always on but for `off_night` (its running then still).
struct AutoCase {
    const char* name;
    std::vector<Taken> readings;
    bool off = false;  // the readings' running stands still: all the time between them off
    Plan::Automatic::Awaiting awaiting;
};

TEST(DecideAuto, CorrectsOnlyAtARateTheReadingsCheck) {
    using A = Plan::Automatic;
    const AutoCase rows[] = {
        {"no_readings", {}, false, A::NoReadings},
        {"one_reading", {{30, 5}}, false, A::ReadAgain},
        {"two_a_day_apart", {{50, 5}, {26, 15}}, false, A::Unchecked},
        {"three_that_agree", {{74, 5}, {50, 15}, {26, 25}}, false, A::NotAwaiting},
        // The middle one typed 8 s late: the others no longer give the rate it makes.
        {"three_one_leans", {{74, 5}, {50, 23}, {26, 25}}, false, A::Unchecked},
        {"a_shift_after_three", {{98, 5}, {74, 15}, {50, 25}, {26, 95}, {25, 95.1}}, false, A::Disputed},
        {"one_rate_over_time_off", {{74, 5}, {50, 15}, {26, 25}}, true, A::TwoRatesNeeded},
    };
    for (const AutoCase& k : rows) {
        Observation o = seen(std::nullopt, loaded(LAST, 0.0f));
        o.automatic = true;
        o.boot.id = BOOT_A;
        o.boot.monotonic = o.boot.boottime = 100 * DAY * NS;
        ReadingsRecord r;
        r.boot = BOOT_A;
        for (const Taken& t : k.readings) {
            KeptReading kr;
            const std::int64_t before = static_cast<std::int64_t>(t.hours * 3600.0) * NS;
            kr.clock = NOW * NS - before;
            kr.offset = t.offset;
            kr.sigma = 0.3;
            kr.boot = BOOT_A;
            kr.monotonic = kr.boottime = o.boot.monotonic - before;
            kr.running = k.off ? 0 : o.boot.monotonic - before;
            add_reading(r, kr);
        }
        r.monotonic = o.boot.monotonic - 3600 * NS;
        r.running = k.off ? 0 : r.monotonic;
        o.readings = k.readings.empty() ? with_status<ReadingsLoad>(FileStatus::Missing) : kept(r);
        const Plan plan = decide(o);
        EXPECT_EQ(plan.automatic.awaiting, k.awaiting) << k.name;
        EXPECT_EQ(plan.automatic.used, k.awaiting == A::NotAwaiting) << k.name;
        if (k.awaiting != A::NotAwaiting) {
            EXPECT_NE(plan.kind, Plan::Step) << k.name;
            continue;
        }
        // 10 s a day, less its sigma: below 10, and close.
        EXPECT_LT(plan.automatic.at, 10.0f) << k.name;
        EXPECT_GT(plan.automatic.at, 9.0f) << k.name;
    }
}

TEST(DecideReadings, ReadNoZone) {
    setenv("TZ", "UTC", 1), tzset();
    const Observation o = reading("12:00:05", utc(2026, 12, 20, 12, 0, 0), no_readings(), 0);
    const Plan here = decide(o);
    setenv("TZ", "America/New_York", 1), tzset();
    const Plan there = decide(o);
    ASSERT_EQ(here.kind, Plan::Reading);
    ASSERT_EQ(there.kind, Plan::Reading);
    EXPECT_EQ(here.readings->readings[0].offset, 5.0);
    EXPECT_EQ(there.readings->readings[0].offset, 5.0);
    setenv("TZ", "UTC", 1), tzset();
}

// --set: the reading kept and made up by the set itself, to the nanosecond,
// forward or back; duvavud.dat re-based at the moment set and duvavud.clocks
// kept with it, where each is; the existing refusals stand, the miss does not.
TEST(DecideReadings, SetTheClockAsItsOwnStep) {
    setenv("TZ", "UTC", 1), tzset();
    const std::int64_t t0 = utc(2026, 12, 20, 12, 0, 0);
    const ReadingsRecord one = *decide(reading("12:00:00", t0 - DAY, no_readings(), 1000 * NS)).readings;
    const auto set = [&](const char* text, bool behind, StateLoad state, ClocksLoad clocks,
                         ReadingsLoad readings = no_readings()) {
        Observation o = reading(text, t0, readings, (1000 + DAY) * NS, behind);
        o.now_nanoseconds = 250'000'000;
        o.set = true;
        o.state = state;
        o.clocks = clocks;
        return o;
    };
    const StateLoad state = loaded(static_cast<std::int32_t>(t0 - DAY), 0.5f);
    struct Row {
        const char* name;
        Observation seen;
        Plan::Kind kind;
        std::int64_t by = 0;              // ns
        std::int64_t last_update = 0;     // the record re-based; 0: none
        bool clocks = false;
        Refusal::Kind refusal = Refusal::DirectoryRemoved;
    };
    for (const Row& k : {
             Row{.name = "forward", .seen = set("2026-12-20 12:00:05", false, state, only(FileStatus::Missing)),
                 .kind = Plan::Reading, .by = 4'750'000'000, .last_update = t0 + 5},
             Row{.name = "back", .seen = set("-2.5", true, state, only(FileStatus::Missing)), .kind = Plan::Reading,
                 .by = -2'500'000'000, .last_update = t0 - 3},
             Row{.name = "to_the_nanosecond", .seen = set("0.000000001", true, state, only(FileStatus::Missing)),
                 .kind = Plan::Reading, .by = 1, .last_update = t0},
             Row{.name = "clocks_kept", .seen = set("3", true, state, only(FileStatus::Damaged)), .kind = Plan::Reading,
                 .by = 3'000'000'000, .last_update = t0 + 3, .clocks = true},
             Row{.name = "no_state_to_rebase",
                 .seen = set("3", true, only_state(FileStatus::Missing), only(FileStatus::Missing)),
                 .kind = Plan::Reading, .by = 3'000'000'000},
             // An hour off a day after the last reading: the user has said it is right.
             Row{.name = "an_hour_off_is_set",
                 .seen = set("2026-12-20 13:00:05", false, state, only(FileStatus::Missing), kept(one)),
                 .kind = Plan::Reading, .by = 3'604'750'000'000, .last_update = t0 + 3605},
             Row{.name = "over_a_day", .seen = set("86401", true, state, only(FileStatus::Missing)), .kind = Plan::Refuse,
                 .refusal = Refusal::OffsetOverADay},
             Row{.name = "not_a_time", .seen = set("25:61:00", false, state, only(FileStatus::Missing)),
                 .kind = Plan::Refuse, .refusal = Refusal::NotATime},
             Row{.name = "state_a_link",
                 .seen = set("3", true, refused(FileRefusal::SymbolicLink), only(FileStatus::Missing)),
                 .kind = Plan::Refuse, .refusal = Refusal::FileRefused},
             Row{.name = "clocks_unreadable", .seen = set("3", true, state, only(FileStatus::Failed)),
                 .kind = Plan::Refuse, .refusal = Refusal::FileUnreadable},
         }) {
        SCOPED_TRACE(k.name);
        const Plan plan = decide(k.seen);
        ASSERT_EQ(plan.kind, k.kind);
        if (k.kind == Plan::Refuse) {
            EXPECT_EQ(plan.refusal.kind, k.refusal);
            continue;
        }
        ASSERT_TRUE(plan.set_by);
        EXPECT_EQ(*plan.set_by, k.by);
        const ReadingsRecord& r = *plan.readings;
        EXPECT_EQ(r.set, k.by) << "counted as tickwise's own";
        EXPECT_EQ(r.stepped, 0);
        EXPECT_EQ(r.readings[r.count - 1].set, 0) << "the reading, before the set";
        EXPECT_TRUE(r.readings[r.count - 1].applied) << "made up by the set";
        EXPECT_EQ(plan.view.standing[r.count - 1], Standing::Fitted) << "the user's own word: no other reading needed";
        EXPECT_EQ(plan.rebased, k.last_update != 0);
        const FileChanges changes = file_changes(plan);
        std::vector<FileId> ids;
        for (std::size_t i = 0; i < changes.count; ++i) ids.push_back(changes.change[i].id);
        std::vector<FileId> want;
        if (k.last_update != 0) {
            EXPECT_EQ(plan.record.last_update, static_cast<std::int32_t>(k.last_update));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(plan.record.carry), 0u) << "nothing before the set owed";
            EXPECT_EQ(plan.old_record.last_update, state.record.last_update);
            want.push_back(FileId::State);
        }
        EXPECT_EQ(plan.clocks.has_value(), k.clocks);
        if (k.clocks) {
            EXPECT_EQ(plan.clocks->paired, encode_state(plan.record));
            EXPECT_EQ(plan.clocks->boot.id, BOOT_A);
            EXPECT_EQ(plan.clocks->realtime, t0 * NS + 250'000'000 + k.by);
            EXPECT_EQ(plan.clocks->stepped, 0);
            EXPECT_EQ(plan.clocks->running, 0);
            want.push_back(FileId::Clocks);
        }
        want.push_back(FileId::Readings);
        EXPECT_EQ(ids, want);
    }
    // A later reading adds the set back: 4.75 s set, then 5 s lost in a day.
    ReadingsRecord after = *decide(set("2026-12-20 12:00:05", false, state, only(FileStatus::Missing), kept(one))).readings;
    // The clock less CLOCK_BOOTTIME moved by the set's 4.75 s since it.
    Observation next = reading("5", t0 + DAY, kept(after), (1000 + 2 * DAY - 5) * NS, true);
    const Plan later = decide(next);
    ASSERT_EQ(later.kind, Plan::Reading);
    EXPECT_EQ(later.view.left_out, 0u) << "the set is tickwise's own, not something else's";
    EXPECT_NEAR(later.view.fit.residual[2], 0.0, 0.3);
}

// --forget-reading N: the Nth as --readings numbers them, the rest in their
// order; a number beyond the count refused as the command line's fault.
TEST(DecideReadings, ForgetOneReadingByItsNumber) {
    ReadingsRecord three;
    for (const double offset : {1.0, 2.0, 3.0}) {
        KeptReading k;
        k.offset = offset;
        k.sigma = 0.3;
        add_reading(three, k);
    }
    ReadingsRecord only_one;
    add_reading(only_one, three.readings[0]);
    ReadingsLoad damaged;
    damaged.status = FileStatus::Damaged;
    const auto forget = [](std::size_t n, ReadingsLoad readings) {
        Observation o;
        o.mode = Observation::ForgetReading;
        o.reading = "n";
        o.forget = n;
        o.readings = readings;
        return o;
    };
    struct Row {
        const char* name;
        Observation seen;
        std::vector<double> left = {};  // the offsets kept, in order
        Plan::Forgot forgot = Plan::Renumbered;
        Refusal::Kind refusal = Refusal::DirectoryRemoved;  // with no offsets left: refused
        std::int64_t count = 0;                              // the refusal's
    };
    for (const Row& k : {
             Row{.name = "the_middle", .seen = forget(2, kept(three)), .left = {1.0, 3.0}},
             Row{.name = "the_first", .seen = forget(1, kept(three)), .left = {2.0, 3.0}},
             Row{.name = "the_latest", .seen = forget(3, kept(three)), .left = {1.0, 2.0},
                 .forgot = Plan::LatestForgotten},
             Row{.name = "the_only_one", .seen = forget(1, kept(only_one)), .left = {}, .forgot = Plan::OnlyForgotten},
             Row{.name = "beyond_the_count", .seen = forget(4, kept(three)), .refusal = Refusal::NoSuchReading,
                 .count = 3},
             Row{.name = "none_kept", .seen = forget(1, no_readings()), .refusal = Refusal::NoSuchReading},
             Row{.name = "damaged", .seen = forget(1, damaged), .refusal = Refusal::ReadingsDamaged},
         }) {
        SCOPED_TRACE(k.name);
        const Plan plan = decide(k.seen);
        if (k.refusal != Refusal::DirectoryRemoved) {
            ASSERT_EQ(plan.kind, Plan::Refuse);
            EXPECT_EQ(plan.refusal.kind, k.refusal);
            EXPECT_EQ(plan.refusal.seconds, k.count);
            EXPECT_EQ(plan.refusal.usage, k.refusal == Refusal::NoSuchReading);
            EXPECT_EQ(file_changes(plan).count, 0u);
            continue;
        }
        ASSERT_EQ(plan.kind, Plan::ForgetReading);
        EXPECT_EQ(plan.forgotten, k.seen.forget);
        EXPECT_EQ(plan.forgot, k.forgot);
        std::vector<double> left;
        for (std::size_t i = 0; i < plan.readings->count; ++i) left.push_back(plan.readings->readings[i].offset);
        EXPECT_EQ(left, k.left);
        const FileChanges changes = file_changes(plan);
        ASSERT_EQ(changes.count, 1u);
        EXPECT_EQ(changes.change[0].id, FileId::Readings);
        EXPECT_FALSE(changes.change[0].remove);
    }
}

}  // namespace
}  // namespace tickwise
