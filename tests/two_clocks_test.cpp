// Two clocks over 13 weeks: the real run, by the hourly timer and at each boot
// or resume, on a machine whose running clock and hardware clock (RTC) each
// lose a rate of their own, used on weekdays from 08:00 to 18:00 and powered
// off in between, or suspended every night. With RATE:OFFRATE the clock must
// stay right; the same machine with RATE alone is printed beside it, to show
// what one rate leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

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
constexpr int WEEKS = 13;  // 91 days, the weeks falling alike
constexpr std::int64_t SIMULATED = WEEKS * WEEK;
// The first week compared with the last: the first after a weekend, as all
// later ones are; the week of the baseline starts from a right clock.
constexpr int FIRST_WEEK = 1;
// From the kernel's read of the RTC to the timer's run at boot; from a resume to its run.
constexpr std::int64_t BOOT_TO_RUN = 30 * NS;
constexpr std::int64_t RESUME_TO_RUN = 2 * NS;
constexpr double SLACK = 0.1;  // seconds, beyond each bound
// How far the run's books may be from the truth, in seconds, over all the
// weeks: the RTC's rate over the fraction of a second last_update drops at a
// step off the hour (some 0.005 s at 10 s a day), single precision.
constexpr double BOOKS = 0.02;

double seconds(std::int64_t ns) { return static_cast<double>(ns) / static_cast<double>(NS); }

// A clock that loses r seconds a day of its own loses r / (86400 + r) of
// each true nanosecond: the run takes each rate on its clock's own days.
double loss_of(double per_day) { return per_day / (86400.0 + per_day); }

// The machine the run sees. True time runs on; the system clock runs only
// while the machine does, CLOCK_MONOTONIC and CLOCK_BOOTTIME on the same
// oscillator; the RTC runs always. The state file and the side file are the
// real ones, in memory.
class TwoClockMachine final : public testing::FakeMachine {
public:
    TwoClockMachine(double rate, double off_rate, std::int64_t t) : now(t) {
        system.loss = monotonic.loss = boottime.loss = loss_of(rate);
        rtc.loss = loss_of(off_rate);
        system.set(t, t);
        rtc.set(t, t);
        monotonic.set(t, 0);
        boottime.set(t, 0);
        boot_id.fill(0x5a);
    }

    std::int64_t now;  // true time, ns
    SlowClock system, rtc, monotonic, boottime;
    BootId boot_id;
    std::int64_t stepped = 0;  // seconds, all steps
    int steps = 0, boots = 0, rtc_sets = 0;

    std::int64_t lag() const { return now - system.reading(now); }  // ns

    // Off until t, then booted: the kernel sets the clock to the RTC's whole
    // second plus half a second; a new boot id, the boot's clocks from 0.
    void power_off_until(std::int64_t t) {
        now = t;
        system.set(now, floor_div(rtc.reading(now), NS) * NS + NS / 2);
        monotonic.set(now, 0);
        boottime.set(now, 0);
        ++boots;
        boot_id[0] = static_cast<unsigned char>(boots);
        boot_id[1] = static_cast<unsigned char>(boots >> 8);
    }
    // Suspended from now until t: on resume the kernel adds the sleep as the
    // RTC measured it to the clock and to CLOCK_BOOTTIME; CLOCK_MONOTONIC stood.
    void suspend_until(std::int64_t t) {
        const std::int64_t slept = rtc.reading(t) - rtc.reading(now);
        const std::int64_t clock = system.reading(now) + slept;
        const std::int64_t running = monotonic.reading(now);
        const std::int64_t since_boot = boottime.reading(now) + slept;
        now = t;
        system.set(now, clock);
        monotonic.set(now, running);
        boottime.set(now, since_boot);
    }

    int read_clock(Instant& clock) override {
        const std::int64_t ns = system.reading(now);
        clock = {floor_div(ns, NS), static_cast<long>(ns - floor_div(ns, NS) * NS)};
        return 0;
    }
    int read_boot_clocks(BootClocks& boot) override {
        boot = {boot_id, monotonic.reading(now), boottime.reading(now)};
        return 0;
    }
    int measure_hardware_clock(double& behind) override {
        behind = seconds(rtc.reading(now) - system.reading(now));
        ++measures;
        return 0;
    }
    int step_clock(std::int64_t seconds) override {
        system.set(now, system.reading(now) + seconds * NS);
        stepped += seconds;
        ++steps;
        return 0;
    }
    HardwareClockResult set_hardware_clock(std::int64_t) override {
        rtc.set(now, system.reading(now));
        ++rtc_sets;
        return written();
    }
};

enum class Usage {
    OfficeHours,      // on from 08:00 to 18:00 on weekdays, powered off in between
    SuspendedNights,  // suspended every night from 18:00 to 08:00, never powered off
};

struct TwoClocksCase {
    const char* rate;      // what the system clock loses a day while running
    const char* off_rate;  // what the RTC loses a day, always
    Usage usage;
};

// Hours a week running and off (or suspended).
double running_hours(Usage usage) { return usage == Usage::OfficeHours ? 50.0 : 70.0; }
double off_hours(Usage usage) { return 168.0 - running_hours(usage); }

// An RTC that gains more over the week's off hours than the clock loses
// running: a clock never stepped back runs ahead by the difference, for ever.
bool gains_on_net(const TwoClocksCase& k) {
    return std::strtod(k.rate, nullptr) * running_hours(k.usage) + std::strtod(k.off_rate, nullptr) * off_hours(k.usage) <
           0.0;
}

std::string name_of(const TwoClocksCase& k) {
    std::string name = std::string("rate_") + k.rate + "_off_" + k.off_rate;
    for (std::size_t at; (at = name.find('-')) != std::string::npos;) name.replace(at, 1, "minus_");
    return name + (k.usage == Usage::OfficeHours ? "_weekdays_8_to_18" : "_suspended_nights");
}

void PrintTo(const TwoClocksCase& k, std::ostream* os) { *os << name_of(k); }

std::vector<TwoClocksCase> two_clocks_cases() {
    std::vector<TwoClocksCase> cases;
    for (const char* rate : {"1", "10", "100"})
        for (const char* off_rate : {"-2", "2", "10"})
            for (const Usage usage : {Usage::OfficeHours, Usage::SuspendedNights})
                cases.push_back({.rate = rate, .off_rate = off_rate, .usage = usage});
    return cases;
}

// All in seconds; lag is how far the clock is behind true time.
struct Figures {
    int runs = 0;
    double worst_ahead = 0.0;   // before or after any run
    double worst_behind = 0.0;  // after a run
    double worst_books = 0.0;   // the lag after a run less what the run left owed
    std::array<double, WEEKS> week{};  // mean lag over each week's running time
};

// The machine from a baseline with both clocks right over SIMULATED, run with
// the argument "RATE:OFFRATE" (two_rates) or "RATE"; the bounds are required
// with two rates only, a clean run of each run in both modes.
Figures simulate(const TwoClocksCase& k, bool two_rates) {
    const std::string argument = two_rates ? std::string(k.rate) + ":" + k.off_rate : std::string(k.rate);
    const Rate rate = parse_rate(argument.c_str());
    const double per_day = std::strtod(k.rate, nullptr);
    const double off_per_day = std::strtod(k.off_rate, nullptr);
    const bool office = k.usage == Usage::OfficeHours;
    const std::int64_t start = utc(2026, 3, 2, 8, 0, 0) * NS;  // a Monday
    const std::int64_t end = start + SIMULATED;
    TwoClockMachine machine(per_day, off_per_day, start);
    Figures f;
    // Each failure is a part of the test's result: this machine's own are those after these.
    const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int failures_before = result.total_part_count();
    const auto failed = [&] { return result.total_part_count() != failures_before; };

    // One run at machine.now with the row's argument: the plan, or none when it failed.
    auto run_once = [&]() -> std::optional<Plan> {
        Report report(CATALOG_EN, -1);
        Diagnostics diagnostics(CATALOG_EN);
        const Ran ran = run_in(machine, rate.per_day, report, diagnostics, rate.off_per_day);
        EXPECT_EQ(ran.done.status, EXIT_OK) << argument << " run " << f.runs << ": " << diagnostics.text();
        EXPECT_EQ(diagnostics.text(), "") << argument << " run " << f.runs;
        if (ran.done.status != EXIT_OK) return std::nullopt;
        return ran.plan;
    };
    // The first run with the argument records a baseline, and with two
    // rates the side file beside it, so no later run warns.
    const std::optional<Plan> baseline = run_once();
    EXPECT_TRUE(baseline && baseline->kind == Plan::Record);

    const double behind_limit = 1.0 + per_day / 24.0 + SLACK;
    // What the clock may be ahead by, in seconds: the RTC's gain over the
    // longest off period yet, and after a power-off the half second the
    // kernel's read of it may add; nothing steps it back.
    double gain = 0.0;
    // The lag over the running time, week by week: it changes steadily between marks.
    std::array<double, WEEKS> lag_seconds{}, running_seconds{};
    std::int64_t mark_at = machine.now;
    double mark_lag = 0.0;
    const auto mark = [&](bool running_since) {
        const double lag = seconds(machine.lag());
        const std::int64_t week = (mark_at - start) / WEEK;
        if (running_since && week < WEEKS) {
            const double span = seconds(machine.now - mark_at);
            lag_seconds[week] += span * (mark_lag + lag) / 2.0;
            running_seconds[week] += span;
        }
        mark_at = machine.now;
        mark_lag = lag;
    };
    // A run at machine.now, by the timer or just after a boot or a resume; false when it failed.
    auto correct = [&](bool by_timer) {
        const double before = seconds(machine.lag());
        const std::string where = argument + " run " + std::to_string(f.runs) + " at day " +
                                  std::to_string(seconds(machine.now - start) / 86400.0);
        mark(true);
        const int sets_before = machine.rtc_sets;
        const std::int64_t stepped_before = machine.stepped;
        const std::optional<Plan> plan = run_once();
        if (!plan) return false;
        ++f.runs;
        const double after = seconds(machine.lag());
        mark(false);
        const double left = plan->kind == Plan::Step ? plan->total - static_cast<double>(plan->seconds)
                            : plan->kind == Plan::Report ? plan->total
                                                         : 0.0;
        f.worst_ahead = std::max({f.worst_ahead, -before, -after});
        f.worst_behind = std::max(f.worst_behind, after);
        f.worst_books = std::max(f.worst_books, std::abs(after - left));
        if (!two_rates) return !failed();

        // The books: what the run leaves owed (the carry, or a gain not yet
        // worked off) is how far behind the clock is.
        EXPECT_NEAR(after, left, BOOKS) << where;
        EXPECT_LE(after, behind_limit) << where;
        if (by_timer) {
            EXPECT_LE(before, behind_limit) << where;
        }
        // Never ahead when both clocks lose; with an RTC that gains, by no
        // more than it gains over one off period. Where it gains on net, the
        // books above say how far ahead the clock is: no bound holds.
        if (off_per_day > 0.0) {
            EXPECT_LE(std::max(-before, -after), SLACK) << where;
        } else if (!gains_on_net(k)) {
            EXPECT_LE(std::max(-before, -after), gain + SLACK) << where;
        }
        // The RTC follows the clock at every run.
        EXPECT_EQ(machine.rtc_sets - sets_before, 1) << where;
        EXPECT_EQ(machine.stepped - stepped_before, plan->kind == Plan::Step ? plan->seconds : 0) << where;
        return !failed();
    };

    const auto next_hour = [](std::int64_t clock) { return (floor_div(clock, HOUR) + 1) * HOUR; };
    const auto weekday = [](std::int64_t t) { return (floor_div(t, DAY) + 3) % 7; };  // 0 Monday; 1970-01-01 a Thursday
    // Woken at some fraction of a second, a new one each morning.
    int mornings = 0;
    const auto jitter = [&] { return ++mornings * 618'033'989LL % NS; };
    std::int64_t due = next_hour(machine.system.reading(machine.now));
    bool ok = baseline.has_value();
    while (ok && machine.now < end) {
        const std::int64_t fire = machine.system.reaches(machine.now, due);
        const std::int64_t evening = floor_div(machine.now, DAY) * DAY + 18 * HOUR;
        if (fire < evening) {
            machine.now = fire;
            ok = correct(true);
        } else {
            // The timer's missed run comes at boot (Persistent=true) or on resume.
            std::int64_t morning = evening + 14 * HOUR;
            if (office) {
                while (weekday(morning) >= 5) morning += DAY;
                morning += jitter();
                const double span = seconds(morning - machine.rtc.set_at);  // the RTC's own since the last run
                gain = std::max(gain, std::max(0.0, -off_per_day) * span / 86400.0 + 0.5);
                machine.now = evening;
                mark(true);
                machine.power_off_until(morning);
                mark(false);
                machine.now += BOOT_TO_RUN;
            } else {
                morning += jitter();
                gain = std::max(gain, std::max(0.0, -off_per_day) * seconds(morning - evening) / 86400.0);
                machine.now = evening;
                mark(true);
                machine.suspend_until(morning);
                mark(false);
                machine.now += RESUME_TO_RUN;
            }
            ok = correct(false);
        }
        due = next_hour(machine.system.reading(machine.now));
    }
    if (!two_rates && ok) {
        // Without a colon too: the side file kept, the RTC set at every run,
        // the baseline's included.
        EXPECT_EQ(machine.files.count(FileId::Clocks), 1u) << argument;
        EXPECT_EQ(machine.rtc_sets, f.runs + 1) << argument;
    }

    for (int w = 0; w < WEEKS; ++w) f.week[w] = running_seconds[w] > 0.0 ? lag_seconds[w] / running_seconds[w] : 0.0;
    if (ok) {
        // The RTC measured at each boot's first run, and never in one boot, one rate or two.
        EXPECT_EQ(machine.measures, machine.boots) << argument;
    }
    // An RTC that loses what the clock loses: one rate, measuring each boot,
    // keeps the clock as two do; the kernel's half seconds do not walk.
    if (!two_rates && ok && std::strcmp(k.rate, k.off_rate) == 0) {
        // One rate counts its own steps' seconds as elapsed time, as it
        // always has: rate x stepped / 86400 over the weeks between.
        const double counted =
            per_day * static_cast<double>(machine.stepped) / 86400.0 * (WEEKS - 1 - FIRST_WEEK) / WEEKS;
        EXPECT_NEAR(f.week[WEEKS - 1], f.week[FIRST_WEEK], SLACK + counted) << argument << ": the lag builds up";
        EXPECT_LE(f.worst_ahead, SLACK) << argument;
    }
    if (two_rates && ok) {
        // Nothing builds up, where a clock never stepped back can be kept right.
        if (!gains_on_net(k)) {
            EXPECT_NEAR(f.week[WEEKS - 1], f.week[FIRST_WEEK], SLACK) << argument << ": the lag builds up";
        }
    }
    return f;
}

class TwoClocks : public ::testing::TestWithParam<TwoClocksCase> {};

// Two rates keep a machine whose clocks each lose their own rate within 1 s
// and one hour's loss of true time, never ahead but by what the RTC gained
// off, with nothing building up; one rate is shown beside.
TEST_P(TwoClocks, TwoRatesKeepTheClockRightOverThirteenWeeks) {
    const TwoClocksCase& k = GetParam();
    const Figures two = simulate(k, true);
    const Figures one = simulate(k, false);
    const std::string both = std::string(k.rate) + ":" + k.off_rate;
    std::printf("two clocks: %-37s | %-6s %4d runs: ahead %6.3f s, behind %5.3f s, books %5.3f s, weeks %d/%d "
                "%6.3f/%6.3f s%s | %-3s alone: ahead %8.3f s, behind %7.3f s, weeks %d/%d %8.3f/%8.3f s\n",
                name_of(k).c_str(), both.c_str(), two.runs, two.worst_ahead, two.worst_behind, two.worst_books,
                FIRST_WEEK + 1, WEEKS, two.week[FIRST_WEEK], two.week[WEEKS - 1],
                gains_on_net(k) ? " (the RTC gains on net)" : "", k.rate, one.worst_ahead, one.worst_behind,
                FIRST_WEEK + 1, WEEKS, one.week[FIRST_WEEK], one.week[WEEKS - 1]);
    RecordProperty("two_rates_worst_ahead_s", std::to_string(two.worst_ahead));
    RecordProperty("two_rates_worst_behind_s", std::to_string(two.worst_behind));
}

INSTANTIATE_TEST_SUITE_P(Table, TwoClocks, ::testing::ValuesIn(two_clocks_cases()),
                         [](const auto& info) { return name_of(info.param); });

}  // namespace
}  // namespace tickwise
