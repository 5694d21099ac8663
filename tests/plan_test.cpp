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

LoadResult loaded(std::int32_t last_update, float carry) { return {LoadStatus::Ok, {last_update, carry}}; }
LoadResult faulty(LoadStatus status, StateFault fault) { return {status, {}, fault}; }

struct DecideCase {
    const char* name;
    Observation seen;
    Plan::Kind kind;
    // Refuse:
    Refusal::Kind refusal = Refusal::DirectoryRemoved;
    int error = 0;
    StateFault fault = StateFault::None;  // the refused file's, or the damage a Record replaces
    // Record, Step:
    StateRecord record{};
    // Report, Step:
    float total = 0.0f;
    std::int64_t seconds = 0;
    bool ntp_warning = false;
};

void PrintTo(const DecideCase& k, std::ostream* os) { *os << k.name; }

Observation seen(std::optional<float> rate, LoadResult state, std::int64_t now = NOW) {
    Observation o;
    o.rate = rate;
    o.now = now;
    o.state = state;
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
        {.name = "no_state_records", .seen = seen(10, {LoadStatus::Missing, {}, StateFault::None, 0}), .kind = P::Record, .record = {NOW32, 0.0f}},
        {.name = "short_state_records", .seen = seen(10, faulty(LoadStatus::Damaged, F::Short)), .kind = P::Record,
         .fault = F::Short, .record = {NOW32, 0.0f}},
        {.name = "carry_over_a_second_records", .seen = seen(10, faulty(LoadStatus::Damaged, F::CarryOverASecond)),
         .kind = P::Record, .fault = F::CarryOverASecond, .record = {NOW32, 0.0f}},
        // Nothing changed, and the run fails.
        {.name = "symbolic_link_refused", .seen = seen(10, faulty(LoadStatus::Refused, F::SymbolicLink)),
         .kind = P::Refuse, .refusal = R::StateRefused, .fault = F::SymbolicLink},
        {.name = "unreadable_state", .seen = seen(10, {LoadStatus::Failed, {}, F::None, EIO}), .kind = P::Refuse,
         .refusal = R::StateUnreadable, .error = EIO},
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
    switch (plan.kind) {
    case Plan::Refuse:
        EXPECT_EQ(plan.refusal.kind, k.refusal);
        EXPECT_EQ(plan.refusal.error, k.error);
        EXPECT_EQ(plan.refusal.fault, k.fault);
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
        EXPECT_EQ(plan.measurement.carried_in, k.seen.state.state.carry);
        if (plan.kind == Plan::Report) break;
        EXPECT_EQ(plan.seconds, k.seconds);
        EXPECT_EQ(plan.record.last_update, k.record.last_update);
        EXPECT_EQ(plan.record.carry, k.record.carry);
        EXPECT_EQ(plan.old_record.last_update, k.seen.state.state.last_update);
        EXPECT_EQ(plan.ntp_warning, k.ntp_warning);
        break;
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

}  // namespace
}  // namespace tickwise
