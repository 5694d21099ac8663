// The rate found from readings of a trusted clock: tickwise's steps added
// back, one rate or two around power-offs, the refusals, and whether the
// printed interval holds the true rate as often as it says.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/rate_fit.h"

namespace tickwise {

void PrintTo(FitKind kind, std::ostream* os) {
    *os << (kind == FitKind::None ? "None" : kind == FitKind::One ? "One" : "Two");
}

void PrintTo(FitWhy why, std::ostream* os) {
    static const char* const names[] = {"None", "TooFew", "TooMany", "TooShort", "TooUncertain", "NoMix"};
    *os << names[static_cast<int>(why)];
}

namespace {

constexpr double DAY = 86400.0;
constexpr double HOUR = 3600.0;
constexpr double T0 = 1767261600.0;  // Thu Jan  1 10:00:00 2026 UTC

// A machine that is never off: running time is the elapsed clock time.
Reading on_always(double days, double offset, double stepped, double sigma = 0.3) {
    return {.clock = T0 + days * DAY, .offset = offset, .sigma = sigma, .stepped = stepped, .running = days * DAY};
}

struct StepsCase {
    const char* name;
    double offset0, stepped0, offset1, stepped1;
};

class RateFitSteps : public testing::TestWithParam<StepsCase> {};

// 37 s lost in 3.5 days however much of it tickwise stepped, from whatever
// origin its total counts and wherever the clock started.
TEST_P(RateFitSteps, GiveTheSameRate) {
    const StepsCase& k = GetParam();
    const Reading readings[] = {on_always(0, k.offset0, k.stepped0), on_always(3.5, k.offset1, k.stepped1)};
    const RateFit fit = fit_rates(readings);
    ASSERT_EQ(fit.kind, FitKind::One);
    EXPECT_EQ(fit.why, FitWhy::NoMix);
    EXPECT_NEAR(fit.rate, 37.0 / 3.5, 1e-9);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", fit.rate);
    EXPECT_STREQ(text, "10.57");
    // Two readings, two parameters: the sigmas alone, 0.3 s at each end.
    EXPECT_NEAR(fit.rate_sigma_read, std::sqrt(2 * 0.09) / 3.5, 1e-12);
    // And the wander, from their middle to a month past the latest.
    EXPECT_NEAR(fit.wander_days, 1.75 + WANDER_AHEAD, 1e-9);
    EXPECT_NEAR(fit.rate_sigma, std::sqrt(2 * 0.09 / (3.5 * 3.5) + RATE_WANDER * RATE_WANDER * (1.75 + 30)), 1e-12);
    EXPECT_EQ(fit.dof, 0);
    EXPECT_NEAR(fit.residual[0], 0.0, 1e-9);
    EXPECT_NEAR(fit.residual[1], 0.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, RateFitSteps, testing::Values(
    // The README's clock: 27 s behind with 10 s stepped in between.
    StepsCase{"readme_example", 0.0, 0.0, 27.0, 10.0},
    StepsCase{"nothing_stepped", 0.0, 0.0, 37.0, 0.0},
    StepsCase{"all_stepped", 0.0, 0.0, 0.0, 37.0},
    StepsCase{"total_from_an_earlier_origin", 0.0, 120.0, 27.0, 130.0},
    // Stepped too far: 13 s ahead after 50 s of steps.
    StepsCase{"ends_ahead", 0.0, 0.0, -13.0, 50.0},
    StepsCase{"starts_ahead", -4.0, 0.0, 23.0, 10.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Three typed readings on a line of 10 s a day and one by eye between them,
// `miss` seconds off it: the one by eye counts a hundredth as much, and
// scattered more than the sigmas say it widens the rate's sigma by
// sqrt(chi2 / dof). Rates and sigmas worked out by hand, the first reading
// weighing exp(-4 / RATE_MEMORY) besides, 4 days older than the third newest.
struct WeightsCase {
    const char* name;
    double miss;
    double rate, rate_sigma;
};

class RateFitWeights : public testing::TestWithParam<WeightsCase> {};

TEST_P(RateFitWeights, CountEachReadingByItsSigma) {
    const WeightsCase& k = GetParam();
    const Reading readings[] = {on_always(0, 0, 0), on_always(4, 40, 0), on_always(8, 80, 0),
                                on_always(6, 60 + k.miss, 0, 3.0)};
    const RateFit fit = fit_rates(readings);
    ASSERT_EQ(fit.kind, FitKind::One);
    EXPECT_EQ(fit.dof, 2);
    EXPECT_NEAR(fit.rate, k.rate, 1e-9);
    EXPECT_NEAR(fit.rate_sigma_read, k.rate_sigma, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, RateFitWeights, testing::Values(
    // chi2 under the 1.9 degrees of freedom that count: the sigmas stand (unweighted: 10.129).
    WeightsCase{"within_its_sigma", 3.0, 10.001837957796814, 0.05420180683258398},
    // chi2 = 99: the sigma widened by sqrt(chi2 / 1.9) (unweighted: 11.286).
    WeightsCase{"ten_sigmas_off", 30.0, 10.018379577968123, 0.3907878031140151}),
    [](const auto& info) { return std::string(info.param.name); });

// A machine on from 08:00 to 18:00 every day, read at 08:30 and 17:30 for
// ten days, off in between: the clock loses 10 s a day running, the
// hardware clock 2 s a day off, tickwise steps the whole seconds owed.
struct TenHourMachine {
    static constexpr double RATE = 10.0, OFF_RATE = 2.0, START_LOSS = 1.25;
    // Read at 08:30 and 17:30 for a month: enough to know the off rate to a tenth.
    static constexpr int DAYS = 30;

    static double running_at(double t) {  // seconds since T0 - 2 h (08:00 of day 0)
        const double since = t - (T0 - 2 * HOUR);
        const double days = std::floor(since / DAY);
        return days * 10 * HOUR + std::fmin(since - days * DAY, 10 * HOUR);
    }
    static Reading at(double t) {
        const double running = running_at(t);
        const double elapsed = t - (T0 - 2 * HOUR);
        const double loss = START_LOSS + RATE * running / DAY + OFF_RATE * (elapsed - running) / DAY;
        const double stepped = std::floor(loss);
        return {.clock = t, .offset = loss - stepped, .sigma = 0.3, .stepped = stepped, .running = running};
    }
    static std::vector<Reading> readings() {
        std::vector<Reading> r;
        for (int day = 0; day < DAYS; ++day) {
            r.push_back(at(T0 - 1.5 * HOUR + day * DAY));  // 08:30
            r.push_back(at(T0 + 7.5 * HOUR + day * DAY));  // 17:30
        }
        return r;
    }
};

TEST(RateFit, TwoRatesFromReadingsAroundPowerOffs) {
    const std::vector<Reading> readings = TenHourMachine::readings();
    const RateFit fit = fit_rates(readings);
    ASSERT_EQ(fit.kind, FitKind::Two);
    EXPECT_EQ(fit.why, FitWhy::None);
    EXPECT_NEAR(fit.rate, TenHourMachine::RATE, 1e-9);
    EXPECT_NEAR(fit.off_rate, TenHourMachine::OFF_RATE, 1e-9);
    EXPECT_EQ(fit.used, 2 * TenHourMachine::DAYS);
    EXPECT_EQ(fit.dof, 2 * TenHourMachine::DAYS - 3);
    EXPECT_LT(fit.chi2, 1e-12);
    EXPECT_GT(fit.rate_sigma, 0.0);
    EXPECT_GT(fit.off_rate_sigma, 0.0);
    for (std::size_t i = 0; i < readings.size(); ++i)
        EXPECT_NEAR(fit.residual[i], 0.0, 1e-9) << i;
    // A week after the last reading, at 13:00: as the machine would lose.
    const Reading later = TenHourMachine::at(T0 + (TenHourMachine::DAYS + 7) * DAY + 3 * HOUR);
    EXPECT_NEAR(predicted_loss(fit, later.clock, later.running), later.offset + later.stepped, 1e-9);
    EXPECT_NEAR(residual(fit, later), 0.0, 1e-9);
}

// One rate through the same readings is a blend, and misses by seconds.
TEST(RateFit, OneRateAroundPowerOffsMisses) {
    const std::vector<Reading> readings = TenHourMachine::readings();
    std::vector<Reading> mornings;
    for (std::size_t i = 0; i < readings.size(); i += 2)
        mornings.push_back(readings[i]);
    // Read at the same hour each day the running share never changes: one
    // rate, the day's blend of the two (10 h at 10, 14 h at 2).
    const RateFit fit = fit_rates(mornings);
    ASSERT_EQ(fit.kind, FitKind::One);
    EXPECT_EQ(fit.why, FitWhy::NoMix);
    EXPECT_NEAR(fit.rate, (10 * 10.0 + 14 * 2.0) / 24, 1e-9);
}

// A reading typed in the wrong time zone, excluded: it keeps its residual
// of an hour and moves nothing.
TEST(RateFit, ExcludedReadingKeepsItsResidual) {
    std::vector<Reading> readings = TenHourMachine::readings();
    Reading slip = TenHourMachine::at(T0 + 10 * DAY - 1.5 * HOUR);
    slip.offset += HOUR;
    slip.excluded = true;
    readings.insert(readings.begin() + 5, slip);
    const RateFit fit = fit_rates(readings);
    ASSERT_EQ(fit.kind, FitKind::Two);
    EXPECT_EQ(fit.used, 2 * TenHourMachine::DAYS);
    EXPECT_NEAR(fit.rate, TenHourMachine::RATE, 1e-9);
    EXPECT_NEAR(fit.off_rate, TenHourMachine::OFF_RATE, 1e-9);
    EXPECT_NEAR(fit.residual[5], HOUR, 1e-9);
    EXPECT_NEAR(fit.residual[4], 0.0, 1e-9);
    EXPECT_NEAR(fit.residual[6], 0.0, 1e-9);
    // Fitted, it would pull the rates off.
    readings[5].excluded = false;
    const RateFit pulled = fit_rates(readings);
    EXPECT_GT(std::fabs(pulled.rate - TenHourMachine::RATE), 1.0);
}

// Three readings a day apart, running the given share of each interval,
// losing 10 s a day on or off.
std::vector<Reading> three_days(double first_share, double second_share) {
    const double running[] = {0.0, first_share * DAY, (first_share + second_share) * DAY};
    std::vector<Reading> r;
    for (int day = 0; day < 3; ++day)
        r.push_back({.clock = T0 + day * DAY, .offset = 10.0 * day, .sigma = 0.3, .running = running[day]});
    return r;
}

struct RefusalCase {
    const char* name;
    std::vector<Reading> readings;
    FitKind kind;
    FitWhy why;
    double rate = RateFit::NaN;  // the estimate, when one is expected
};

class RateFitRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(RateFitRefusals, SayWhy) {
    const RefusalCase& k = GetParam();
    const RateFit fit = fit_rates(k.readings);
    EXPECT_EQ(fit.kind, k.kind);
    EXPECT_EQ(fit.why, k.why);
    if (std::isnan(k.rate)) {
        EXPECT_TRUE(std::isnan(fit.rate)) << fit.rate;
        EXPECT_TRUE(std::isnan(predicted_loss(fit, T0, 0.0)));
    } else {
        EXPECT_NEAR(fit.rate, k.rate, 1e-9);
    }
}

Reading excluded(Reading r) {
    r.excluded = true;
    return r;
}

std::vector<Reading> daily(int count) {
    std::vector<Reading> r;
    for (int day = 0; day < count; ++day)
        r.push_back(on_always(day, 10.0 * day, 0.0));
    return r;
}

INSTANTIATE_TEST_SUITE_P(Table, RateFitRefusals, testing::Values(
    RefusalCase{"no_readings", {}, FitKind::None, FitWhy::TooFew},
    RefusalCase{"one_reading", {on_always(0, 0, 0)}, FitKind::None, FitWhy::TooFew},
    RefusalCase{"one_left_after_exclusion", {on_always(0, 0, 0), excluded(on_always(3, 30, 0))},
                FitKind::None, FitWhy::TooFew},
    RefusalCase{"one_left_with_a_sigma", {on_always(0, 0, 0), on_always(3, 30, 0, 0.0)}, FitKind::None, FitWhy::TooFew},
    RefusalCase{"one_left_that_is_finite", {on_always(0, 0, 0), on_always(3, RateFit::NaN, 0)},
                FitKind::None, FitWhy::TooFew},
    RefusalCase{"under_a_day", {on_always(0, 0, 0), on_always(86399.0 / DAY, 10, 0)}, FitKind::None, FitWhy::TooShort},
    RefusalCase{"a_day_from_an_excluded_one", {excluded(on_always(0, 0, 0)), on_always(0.5, 5, 0), on_always(1, 10, 0)},
                FitKind::None, FitWhy::TooShort},
    RefusalCase{"exactly_a_day", {on_always(0, 0, 0), on_always(1, 10, 0)}, FitKind::One, FitWhy::NoMix, 10.0},
    RefusalCase{"gaining_clock", {on_always(0, 0, 0), on_always(4, -20, 0)}, FitKind::One, FitWhy::NoMix, -5.0},
    // 0.5 s a day over two days against 1 s at each end: 0.5 +- 0.71.
    RefusalCase{"uncertain", {on_always(0, 0, 0, 1.0), on_always(2, 1, 0, 1.0)}, FitKind::None, FitWhy::TooUncertain, 0.5},
    // 1 s a day +- 0.3 * sqrt(2) / days: a tenth of the rate at 4.24 days.
    RefusalCase{"just_uncertain", {on_always(0, 0, 0), on_always(4.2, 4.2, 0)}, FitKind::None, FitWhy::TooUncertain, 1.0},
    RefusalCase{"just_certain", {on_always(0, 0, 0), on_always(4.25, 4.25, 0)}, FitKind::One, FitWhy::NoMix, 1.0},
    RefusalCase{"shares_0_19_apart", three_days(1.0, 0.81), FitKind::One, FitWhy::NoMix, 10.0},
    // Shares apart enough, but two days cannot tell the off rate to a tenth: one rate.
    RefusalCase{"shares_0_21_apart", three_days(1.0, 0.79), FitKind::One, FitWhy::TooUncertain, 10.0},
    // Two rates looked for, but only ten minutes show the running rate: the
    // running rate +- 60 s a day, and one rate is given.
    RefusalCase{"two_rates_uncertain",
                {{.clock = T0, .offset = 0, .sigma = 0.3, .running = 0},
                 {.clock = T0 + 600, .offset = 600 * 10 / DAY, .sigma = 0.3, .running = 600},
                 {.clock = T0 + 5 * DAY, .offset = 50, .sigma = 0.3, .running = 2 * DAY}},
                FitKind::One, FitWhy::TooUncertain, 10.0},
    RefusalCase{"as_many_as_fit", daily(MAX_READINGS), FitKind::One, FitWhy::NoMix, 10.0},
    RefusalCase{"too_many", daily(MAX_READINGS + 1), FitKind::None, FitWhy::TooMany}),
    [](const auto& info) { return std::string(info.param.name); });

// Weekly readings of a clock never off whose rate changes from 10 to `later`
// s a day halfway through 26 weeks: the fit follows the recent half, its
// memory a season's sixth, but for the few readings it always counts in full.
TEST(RateFit, FollowsTheRecentReadings) {
    for (const double later : {11.0, 9.0, 10.5}) {
        std::vector<Reading> readings;
        for (int week = 0; week <= 26; ++week) {
            const double days = 7.0 * week;
            const double loss = week <= 13 ? 10.0 * days : 10.0 * 91 + later * (days - 91);
            readings.push_back(on_always(days, loss, 0.0));
        }
        const RateFit fit = fit_rates(readings);
        ASSERT_EQ(fit.kind, FitKind::One) << later;
        // Within a quarter of the change of the recent rate; weighing all
        // alike, halfway.
        EXPECT_NEAR(fit.rate, later, 0.26 * std::fabs(later - 10.0)) << later;
    }
    // Readings a season apart: the three newest count in full, so no one
    // reading carries the fit alone (sigma as three equal readings give it).
    const Reading sparse[] = {on_always(0, 0, 0), on_always(120, 1200, 0), on_always(240, 2400, 0),
                              on_always(360, 3600, 0)};
    const RateFit fit = fit_rates(sparse);
    ASSERT_EQ(fit.kind, FitKind::One);
    EXPECT_NEAR(fit.rate, 10.0, 1e-9);
    const double older = std::exp(-120.0 / RATE_MEMORY) / 0.09, full = 1 / 0.09;  // the weights
    const double mean = (older * 0 + full * (120 + 240 + 360)) / (older + 3 * full);
    const double spread = older * mean * mean + full * ((120 - mean) * (120 - mean) + (240 - mean) * (240 - mean) +
                                                        (360 - mean) * (360 - mean));
    EXPECT_NEAR(fit.rate_sigma_read, std::sqrt(DAY * DAY / (spread * DAY * DAY)), 1e-9);
    // A week's readings give a rate still.
    const Reading week[] = {on_always(0, 0, 0), on_always(7, 70, 0)};
    EXPECT_EQ(fit_rates(week).kind, FitKind::One);
}

// A rate that wanders as the quartz's does, RATE_WANDER s a day per root
// day, read each month for a year: the rate over the month to the next
// reading lies within rate_sigma of the fit about as often as a normal
// variable lies within one sigma, and within 2 sigma in nearly all.
TEST(RateFit, SigmaCoversTheWanderToTheNextReading) {
    std::mt19937_64 random(35);
    std::normal_distribution<double> step(0.0, RATE_WANDER), typing(0.0, 0.3);
    int within_one = 0, within_two = 0;
    constexpr int MACHINES = 400;
    for (int m = 0; m < MACHINES; ++m) {
        double rate = 10.0, loss = 0.0;
        std::vector<Reading> readings;
        for (int day = 0; day <= 365; ++day) {
            if (day % 30 == 0) readings.push_back(on_always(day, loss + typing(random), 0.0));
            loss += rate;
            rate += step(random);
        }
        const RateFit fit = fit_rates(readings);
        ASSERT_EQ(fit.kind, FitKind::One);
        // The month after the latest reading, day 360.
        double next = 0.0;
        double r = rate;
        for (int day = 0; day < 30; ++day) next += r, r += step(random);
        const double miss = std::fabs(next / 30 - fit.rate);
        within_one += miss <= fit.rate_sigma;
        within_two += miss <= 2 * fit.rate_sigma;
    }
    std::printf("rate fit: the next month's rate within 1 sigma in %.1f%%, 2 sigma in %.1f%% of %d wandering clocks\n",
                100.0 * within_one / MACHINES, 100.0 * within_two / MACHINES, MACHINES);
    EXPECT_GE(within_one, 0.6 * MACHINES);
    EXPECT_GE(within_two, 0.93 * MACHINES);
}

// Readings around power-offs for two weeks, as the year's January takes
// them (evenings before the machine goes off, mornings after it boots, three
// days a week): two rates wherever the off and running rates differ, an RTC
// that gains or stands still included.
TEST(RateFit, TwoRatesFromTwoWeeksAroundPowerOffs) {
    struct Case {
        double rate, off_rate;
    };
    for (const Case k : {Case{10, 2}, Case{10, -2}, Case{100, 20}, Case{-5, 10}, Case{20, -10}}) {
        // On 08:00 to 18:00 on weekdays; read at 17:50 and, but Fridays, at 08:15 two days on.
        std::vector<Reading> readings;
        double running = 0.0;
        const auto at = [&](double day, double hour) {
            const double elapsed = day * DAY + hour * HOUR;
            const double loss = k.rate * running / DAY + k.off_rate * (elapsed - running) / DAY;
            readings.push_back({.clock = T0 + elapsed, .offset = loss, .sigma = 0.3, .running = running});
        };
        for (int day = 0; day < 14; ++day) {
            if (day % 7 >= 5) continue;
            const bool read = day % 7 == 0 || day % 7 == 2 || day % 7 == 4;
            if (read && day > 0 && day % 7 != 0) at(day, 8.25);
            running += 9.8 * HOUR;  // to 17:50
            if (read) at(day, 17.0 + 50.0 / 60);
            running += HOUR / 6;
        }
        ASSERT_EQ(readings.size(), 10U);
        const RateFit fit = fit_rates(readings);
        EXPECT_EQ(fit.kind, FitKind::Two) << k.rate << ":" << k.off_rate << " why " << static_cast<int>(fit.why);
        EXPECT_NEAR(fit.rate, k.rate, 1e-6) << k.rate << ":" << k.off_rate;
        EXPECT_NEAR(fit.off_rate, k.off_rate, 1e-6) << k.rate << ":" << k.off_rate;
    }
}

// Simulated machines, never off, each with a true rate in [-50, 100] s a
// day and 3 to 8 readings 2 to 14 days apart, the offsets read with normal
// noise; tickwise steps the whole seconds a clock loses. Returns the share
// of fits whose rate +- 2 sigma holds the true rate.
double coverage(double noise, double claimed, int machines, std::mt19937_64& random) {
    std::uniform_real_distribution<double> rate_of(-50.0, 100.0), gap_of(2.0, 14.0), start_of(-5.0, 5.0);
    std::uniform_int_distribution<int> count_of(3, 8);
    std::normal_distribution<double> error(0.0, noise);
    int held = 0;
    for (int m = 0; m < machines; ++m) {
        const double rate = rate_of(random);
        double days = 0.0, loss = start_of(random);
        Reading readings[8];
        const int count = count_of(random);
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                const double gap = gap_of(random);
                days += gap;
                loss += rate * gap;
            }
            const double stepped = std::fmax(0.0, std::floor(loss));
            readings[i] = on_always(days, loss - stepped + error(random), stepped, claimed);
        }
        const RateFit fit = fit_rates(std::span<const Reading>(readings, count));
        EXPECT_TRUE(fit.kind == FitKind::One || fit.why == FitWhy::TooUncertain) << m;
        // The readings' own sigma: these rates never wander.
        if (std::fabs(fit.rate - rate) <= 2 * fit.rate_sigma_read) ++held;
    }
    return double(held) / machines;
}

TEST(RateFit, IntervalHoldsTheTrueRate) {
    std::mt19937_64 random(20260101);
    const double honest = coverage(0.3, 0.3, 1000, random);
    // Readings twice as noisy as they claim: their scatter widens the interval.
    const double careless = coverage(0.6, 0.3, 1000, random);
    std::printf("rate fit: +-2 sigma holds the true rate in %.1f%% of 1000 machines, "
                "%.1f%% when the noise is twice the stated sigma\n", 100 * honest, 100 * careless);
    RecordProperty("coverage_honest", std::to_string(honest));
    RecordProperty("coverage_careless", std::to_string(careless));
    // With the sigmas right about 95.4%, a little more where chance scatter
    // widens it.
    EXPECT_GE(honest, 0.95);
    // Half the true sigma alone would hold it in 68%. The scatter of 3 to 8
    // readings (1 to 6 degrees of freedom) measures the noise only roughly:
    // P(|Z| <= max(1, 2 sqrt(chi2_dof / dof))) averages 88% over them.
    EXPECT_GE(careless, 0.85);
}

}  // namespace
}  // namespace tickwise
