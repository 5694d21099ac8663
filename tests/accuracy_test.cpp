// The clock over weeks: the real run, by the timer hourly or daily, against a
// simulated clock that loses a steady rate, on a machine always on or on from
// 08:00 to 18:00 with a run at each boot. Prints the worst lag of each case.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "core/clock_step.h"
#include "core/command_line.h"
#include "core/run.h"
#include "report/catalog.h"
#include "platform/files.h"
#include "fake_machine.h"
#include "scratch.h"
#include "simulated_machine.h"

namespace tickwise {
namespace {

using testing::floor_div;
using testing::SlowClock;
using testing::utc;

constexpr std::int64_t NS = NANOS_PER_SECOND;
constexpr std::int64_t HOUR = 3600 * NS;
constexpr std::int64_t DAY = 24 * HOUR;
constexpr std::int64_t WEEK = 7 * DAY;
constexpr std::int64_t SIMULATED = 30 * DAY;
// For the whole-second read of the present (r/86400 of the second it drops)
// and the single-precision sums.
constexpr double EPSILON = 0.02;  // seconds

// The machine the run sees: a slow system clock in UTC, a hardware clock that
// loses the same while on or off and sets the system clock at each boot, the
// kept files in memory.
class SimulatedMachine final : public testing::FakeMachine {
public:
    SimulatedMachine(double loss, std::int64_t t) {
        system.loss = rtc.loss = loss;
        system.set(t, t);
        rtc.set(t, t);
    }

    std::int64_t now = 0;  // true time, ns
    SlowClock system, rtc;
    std::int64_t stepped = 0;  // seconds, all steps

    std::int64_t lag() const { return now - system.reading(now); }  // ns
    void boot() { system.set(now, rtc.reading(now)); }

    int read_clock(Instant& clock) override {
        const std::int64_t ns = system.reading(now);
        clock = {floor_div(ns, NS), static_cast<long>(ns - floor_div(ns, NS) * NS)};
        return 0;
    }
    int step_clock(std::int64_t seconds) override {
        system.set(now, system.reading(now) + seconds * NS);
        stepped += seconds;
        return 0;
    }
    HardwareClockResult set_hardware_clock(std::int64_t) override {
        rtc.set(now, system.reading(now));
        ++hardware_clock_sets;
        return written();
    }
};

struct AccuracyCase {
    const char* rate;       // the argument, and what the clock loses a day
    std::int64_t interval;  // the timer's, ns on the system clock's calendar
    bool office_hours;      // on from 08:00 to 18:00 only
};

std::string name_of(const AccuracyCase& k) {
    std::string name = std::string("rate_") + k.rate + (k.interval == HOUR ? "_hourly" : "_daily");
    for (char& c : name)
        if (c == '.') c = '_';
    return name + (k.office_hours ? "_on_08_to_18" : "_always_on");
}

void PrintTo(const AccuracyCase& k, std::ostream* os) { *os << name_of(k); }

std::vector<AccuracyCase> accuracy_cases() {
    std::vector<AccuracyCase> cases;
    for (const char* rate : {"1", "10", "10.4", "100", "1000"})
        for (const std::int64_t interval : {HOUR, DAY})
            for (const bool office_hours : {false, true}) cases.push_back({rate, interval, office_hours});
    return cases;
}

double seconds(std::int64_t ns) { return static_cast<double>(ns) / static_cast<double>(NS); }

class Accuracy : public ::testing::TestWithParam<AccuracyCase> {};

// Before each run the clock is behind by at most 1 s (the fraction carried)
// plus what it lost since the last run, plus r/86400 of the lag that run
// found: a run measures the time on the clock it corrects, which was that
// much behind, and the next run makes it up. Never ahead; nothing builds up.
TEST_P(Accuracy, StaysWithinOneSecondAndOneIntervalsLoss) {
    const AccuracyCase& k = GetParam();
    const double per_day = std::strtod(k.rate, nullptr);
    const double loss = per_day / 86400.0;
    const std::int64_t start = utc(2026, 3, 2, 8, 0, 0) * NS;
    const std::int64_t end = start + SIMULATED;
    SimulatedMachine machine(loss, start);
    machine.now = start;

    // run_once(rate): one run at machine.now; false when it failed.
    auto run_once = [&](const char* rate) {
        Report report(CATALOG_EN, -1);
        Diagnostics diagnostics(CATALOG_EN);
        const std::optional<float> per_day = rate != nullptr ? std::optional{parse_rate(rate).per_day} : std::nullopt;
        const int status = run_in(machine, per_day, report, diagnostics).done.status;
        EXPECT_EQ(status, EXIT_OK) << diagnostics.text();
        EXPECT_EQ(diagnostics.text(), "");
        return status == EXIT_OK;
    };
    // The clock right, a baseline recorded.
    ASSERT_TRUE(run_once(nullptr));

    double worst = 0.0, worst_running = -1.0, first_week = 0.0, last_week = 0.0;
    double previous_lag = 0.0;
    std::int64_t previous_run = start;
    int runs = 0;
    // A run at machine.now, checked before and after.
    auto correct = [&](bool at_boot) {
        const double before = seconds(machine.lag());
        const double gap = seconds(machine.now - previous_run);
        const double bound = 1.0 + loss * (gap + previous_lag) + EPSILON;
        EXPECT_LE(before, bound) << "run " << runs << " at day " << seconds(machine.now - start) / 86400.0;
        worst = std::max(worst, before);
        if (!at_boot) worst_running = std::max(worst_running, before);
        if (machine.now < start + WEEK) first_week = std::max(first_week, before);
        if (machine.now >= end - WEEK) last_week = std::max(last_week, before);
        const int sets_before = machine.hardware_clock_sets;
        const std::int64_t stepped_before = machine.stepped;
        if (!run_once(k.rate)) return false;
        ++runs;
        // What the clock lost less the steps is the lag left: never below 0,
        // below 1 s + r/86400 of the lag found.
        const double after = seconds(machine.lag());
        EXPECT_GE(after, 0.0) << "ahead of true time after run " << runs;
        EXPECT_LT(after, 1.0 + loss * before + EPSILON) << "run " << runs;
        EXPECT_EQ(machine.hardware_clock_sets - sets_before, machine.stepped != stepped_before ? 1 : 0);
        previous_lag = before;
        previous_run = machine.now;
        return !HasFailure();
    };

    auto next_boundary = [&](std::int64_t clock) { return (floor_div(clock, k.interval) + 1) * k.interval; };
    std::int64_t due = next_boundary(machine.system.reading(machine.now));
    while (machine.now < end) {
        const std::int64_t fire = machine.system.reaches(machine.now, due);
        const std::int64_t off = floor_div(machine.now, DAY) * DAY + 18 * HOUR;
        if (k.office_hours && fire >= off) {
            // Off until 08:00 the next day; at boot the kernel takes the
            // hardware clock, and the missed timer runs at once.
            machine.now = off + 14 * HOUR;
            machine.boot();
            due = next_boundary(machine.system.reading(machine.now));
            if (!correct(true)) break;
            continue;
        }
        machine.now = fire;
        due = next_boundary(machine.system.reading(machine.now));
        if (!correct(false)) break;
    }

    const double lost = seconds(machine.lag()) + static_cast<double>(machine.stepped);
    EXPECT_LE(last_week, first_week + EPSILON) << "the lag grows";
    EXPECT_NEAR(static_cast<double>(machine.stepped), lost, 1.0 + loss * previous_lag + EPSILON);
    const double limit = 1.0 + per_day * seconds(k.interval) / 86400.0;
    char running[32] = "-";
    if (worst_running >= 0.0) std::snprintf(running, sizeof running, "%.3f s", worst_running);
    std::printf("accuracy: %-28s %3d runs, worst lag %8.3f s, past the boot run %s (1 s + one interval's loss %.3f s), "
                "first week %.3f s, last week %.3f s, stepped %lld s of %.3f s lost\n",
                name_of(k).c_str(), runs, worst, running, limit, first_week, last_week,
                static_cast<long long>(machine.stepped), lost);
    RecordProperty("worst_lag_s", std::to_string(worst));
    RecordProperty("worst_lag_past_boot_s", running);
}

INSTANTIATE_TEST_SUITE_P(Table, Accuracy, ::testing::ValuesIn(accuracy_cases()),
                         [](const auto& info) { return name_of(info.param); });

}  // namespace
}  // namespace tickwise
