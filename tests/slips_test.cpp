// A user taking readings with the slips people make, over the real run, for a
// thousand seeds: a wrong hour, a 12-hour slip, a time typed seconds late (the
// first reading included), a reading across midnight or in the repeated
// autumn hour, two readings in one second, a night between two readings.
// Whatever is typed, the clock is never put ahead of true time by more than a
// second and the honest uncertainty of the readings made up.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "core/command_line.h"
#include "core/run.h"
#include "fake_machine.h"
#include "report/catalog.h"
#include "scratch.h"
#include "simulated_machine.h"

namespace tickwise {
namespace {

using testing::floor_div;
using testing::SlowClock;

constexpr std::int64_t NS = NANOS_PER_SECOND;
constexpr std::int64_t HOUR = 3600 * NS;
constexpr std::int64_t DAY = 24 * HOUR;
constexpr int SEEDS = 1000;
constexpr int DAYS = 30;
constexpr std::int64_t RUN_EVERY = 3 * HOUR;  // the correcting runs, on the machine's clock
constexpr double TYPED_SIGMA = 0.3;            // seconds: an honest typed time
// A second for the whole seconds a step leaves, and three honest sigmas of
// the readings made up; with two rates the kernel's half second at boot too.
constexpr double AHEAD_ONE_RATE = 1.0 + 3 * TYPED_SIGMA;
constexpr double AHEAD_TWO_RATES = AHEAD_ONE_RATE + 0.5;

double seconds(std::int64_t ns) { return static_cast<double>(ns) / static_cast<double>(NS); }

// The machine: a clock that loses `rate` a day while on; with nights off, an
// RTC that loses `off_rate` and sets the clock at each boot to its whole
// second plus half a second.
class SlipMachine final : public testing::FakeMachine {
public:
    SlipMachine(double rate, double off_rate, std::int64_t t) : now(t) {
        system.loss = rate / (86400.0 + rate);
        rtc.loss = off_rate / (86400.0 + off_rate);
        system.set(t, t);
        rtc.set(t, t);
        boot_error = 0;
        boot.id.fill(1);
        up.loss = system.loss;
        up.set(t, 0);
    }

    std::int64_t now;  // true time, ns
    SlowClock system, rtc;
    SlowClock up;  // CLOCK_MONOTONIC and CLOCK_BOOTTIME, on the clock's oscillator
    int boots = 1;

    double ahead() const { return seconds(system.reading(now) - now); }
    void power_off_until(std::int64_t t) {
        now = t;
        system.set(now, floor_div(rtc.reading(now), NS) * NS + NS / 2);
        up.set(now, 0);
        ++boots;
        boot.id[0] = static_cast<unsigned char>(boots);
        boot.id[1] = static_cast<unsigned char>(boots >> 8);
    }

    int read_clock(Instant& clock) override {
        const std::int64_t ns = system.reading(now);
        clock = {floor_div(ns, NS), static_cast<long>(ns - floor_div(ns, NS) * NS)};
        return 0;
    }
    int read_boot_clocks(BootClocks& b) override {
        b = {boot.id, up.reading(now), up.reading(now)};
        return 0;
    }
    int measure_hardware_clock(double& behind) override {
        behind = seconds(rtc.reading(now) - system.reading(now));
        return 0;
    }
    int step_clock(std::int64_t s) override {
        system.set(now, system.reading(now) + s * NS);
        return 0;
    }
    HardwareClockResult set_hardware_clock(std::int64_t) override {
        rtc.set(now, system.reading(now));
        return written();
    }
};

enum class Slip { None, WrongHour, TwelveHours, TypedLate, Twice };

struct Outcome {
    double worst_ahead = 0.0;
    int readings = 0, slips = 0;
};

// The typed local time of true moment `t` (ns), with its tenths.
std::string typed(std::int64_t t) {
    const std::time_t s = static_cast<std::time_t>(floor_div(t, NS));
    std::tm local;
    localtime_r(&s, &local);
    char text[32];
    const int tenths = static_cast<int>((t - floor_div(t, NS) * NS) / (NS / 10));
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%d", local.tm_hour, local.tm_min, local.tm_sec, tenths);
    return text;
}

// How the machine's runs are given their rates: one fixed rate (always on),
// two fixed (nights off), or auto's from the readings (nights off).
enum class Rates { One, Two, Auto };

Outcome simulate(std::uint64_t seed, Rates rates) {
    const bool two_rates = rates != Rates::One;
    const bool automatic = rates == Rates::Auto;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::normal_distribution<double> honest(0.0, TYPED_SIGMA);
    const double rate = 2.0 + 28.0 * uniform(random);
    const double off_rate = two_rates ? 0.5 + 10.0 * uniform(random) : rate;
    char argument[64];
    if (two_rates) std::snprintf(argument, sizeof argument, "%.2f:%.2f", rate, off_rate);
    else std::snprintf(argument, sizeof argument, "%.2f", rate);
    const Rate given = parse_rate(argument);
    // From mid-October, over the autumn change in Madrid.
    const std::int64_t start = testing::utc(2026, 10, 10, 7, 0, 0) * NS;
    SlipMachine machine(rate, off_rate, start);
    Outcome o;
    const auto run = [&](Asked asked) {
        Report report(CATALOG_EN, -1);
        Diagnostics diagnostics(CATALOG_EN);
        const bool correct = asked.mode == Observation::Correct;
        asked.automatic = correct && automatic;
        const std::optional<float> r = correct && !automatic ? std::optional{given.per_day} : std::nullopt;
        run_in(machine, r, report, diagnostics, correct && !automatic ? given.off_per_day : std::nullopt, asked);
        if (std::getenv("SLIPS_TRACE") != nullptr && (asked.mode == Observation::Reading || automatic))
            std::printf("%s%s", std::string(report.text()).c_str(), std::string(diagnostics.text()).c_str());
        const double ahead = machine.ahead();
        if (ahead > o.worst_ahead) o.worst_ahead = ahead;
    };
    run({});  // the baseline
    std::int64_t next_run = machine.system.reading(machine.now) + RUN_EVERY;
    std::int64_t next_reading = start + static_cast<std::int64_t>((1 + 3 * uniform(random)) * DAY);
    const std::int64_t end = start + DAYS * DAY;
    while (machine.now < end) {
        // No reading while the machine is off: the first after it, then.
        if (next_reading < machine.now) next_reading = machine.now + 10 * 60 * NS;
        const std::int64_t due = machine.system.reaches(machine.now, next_run);
        if (next_reading < due) {
            machine.now = next_reading;
            // The slip this reading makes, if any: the first reading, alone,
            // may be typed late too.
            const double pick = uniform(random);
            Slip slip = Slip::None;
            if (pick < 0.1) slip = Slip::WrongHour;
            else if (pick < 0.15) slip = Slip::TwelveHours;
            else if (pick < 0.25) slip = Slip::TypedLate;
            else if (pick < 0.3) slip = Slip::Twice;
            std::int64_t shown = machine.now + static_cast<std::int64_t>(honest(random) * static_cast<double>(NS));
            if (slip == Slip::WrongHour) shown += (uniform(random) < 0.5 ? -1 : 1) * HOUR;
            if (slip == Slip::TwelveHours) shown += 12 * HOUR;
            if (slip == Slip::TypedLate) shown += static_cast<std::int64_t>((5 + 55 * uniform(random)) * NS);
            const std::string text = typed(shown);
            Asked asked;
            asked.mode = Observation::Reading;
            asked.reading = text.c_str();
            const double truly = seconds(machine.now - machine.system.reading(machine.now));
            run(asked);
            if (slip == Slip::Twice) run(asked);
            if (std::getenv("SLIPS_TRACE") != nullptr)
                std::printf("reading %d at day %.2f: slip %d, typed %s, truly %.3f s behind, ahead after %.3f\n",
                            o.readings + 1, seconds(machine.now - start) / 86400, static_cast<int>(slip), text.c_str(),
                            truly, machine.ahead());
            ++o.readings;
            o.slips += slip != Slip::None;
            // Now and then one just before midnight, and a reading or two a
            // minute after a slip, as a user who sees it would take.
            const double gap = uniform(random) < 0.2 ? 1.0 / 1440 : 1 + 4 * uniform(random);
            next_reading = machine.now + static_cast<std::int64_t>(gap * DAY);
            if (uniform(random) < 0.1) {
                const std::int64_t day = floor_div(next_reading, DAY) * DAY;
                next_reading = day + 22 * HOUR + 59 * 60 * NS + static_cast<std::int64_t>(50 * uniform(random)) * NS;
            }
            continue;
        }
        machine.now = due;
        run({});
        if (std::getenv("SLIPS_TRACE") != nullptr && machine.ahead() > 0.5)
            std::printf("run at day %.2f: ahead %.3f\n", seconds(machine.now - start) / 86400, machine.ahead());
        next_run += RUN_EVERY;
        // With two rates, the nights off: from 20:00 to 08:00 true time.
        if (two_rates && (machine.now - floor_div(machine.now, DAY) * DAY) >= 19 * HOUR) {
            machine.power_off_until(floor_div(machine.now, DAY) * DAY + DAY + 8 * HOUR);
            next_run = machine.system.reading(machine.now) + 30 * NS;
        }
    }
    return o;
}

class Slips : public ::testing::TestWithParam<Rates> {
protected:
    void SetUp() override { setenv("TZ", "Europe/Madrid", 1), tzset(); }
    void TearDown() override { setenv("TZ", "UTC", 1), tzset(); }
};

TEST_P(Slips, NeverPutTheClockAheadByMoreThanTheirHonestUncertainty) {
    const Rates rates = GetParam();
    const double bound = rates == Rates::One ? AHEAD_ONE_RATE : AHEAD_TWO_RATES;
    double worst = 0.0;
    int readings = 0, slips = 0;
    const int first = std::getenv("SLIPS_SEED") != nullptr ? std::atoi(std::getenv("SLIPS_SEED")) : 0;
    for (int seed = first; seed < SEEDS; ++seed) {
        const Outcome o = simulate(static_cast<std::uint64_t>(seed) * 3 + static_cast<std::uint64_t>(rates), rates);
        EXPECT_LE(o.worst_ahead, bound) << "seed " << seed;
        if (o.worst_ahead > worst) worst = o.worst_ahead;
        readings += o.readings, slips += o.slips;
        if (HasFailure()) break;
    }
    std::printf("slips: %s, %d seeds, %d readings of which %d slipped, most ahead %.3f s (bound %.1f s)\n",
                rates == Rates::One ? "one rate" : rates == Rates::Two ? "two rates" : "auto", SEEDS, readings, slips, worst,
                bound);
}

INSTANTIATE_TEST_SUITE_P(Rates, Slips, ::testing::Values(Rates::One, Rates::Two, Rates::Auto), [](const auto& info) {
    return std::string(info.param == Rates::One ? "one_rate" : info.param == Rates::Two ? "two_rates" : "auto");
});

}  // namespace
}  // namespace tickwise
