// A year of use through the real run, in process: two crystals whose rates
// follow the quartz parabola through the seasons and wander slowly, a
// machine on weekdays from 08:00 to 18:00 with lunches suspended now and then,
// powered off at night, at weekends and for two holiday weeks; the packaged
// timer's hourly runs and its run at each boot; a person taking a reading a
// month with --behind. The rate the timer runs at is a policy of the
// readings so far. Prints, per case and policy, how far the clock is from
// true time while running.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/correction.h"
#include "core/hardware_clock.h"
#include "core/rate_fit.h"
#include "core/run.h"
#include "report/catalog.h"
#include "fake_machine.h"
#include "scratch.h"
#include "simulated_machine.h"

namespace tickwise {
namespace {

using testing::floor_div;
using testing::utc;

constexpr std::int64_t NS = NANOS_PER_SECOND;
constexpr std::int64_t MINUTE = 60 * NS;
constexpr std::int64_t HOUR = 60 * MINUTE;
constexpr std::int64_t DAY = 24 * HOUR;
constexpr int DAYS = 364;  // 52 weeks from a Monday
constexpr double PI = 3.14159265358979323846;
constexpr double INF = std::numeric_limits<double>::infinity();

// The crystals. A tuning-fork quartz loses more the further it is from its
// turnover, with the square of the distance.
constexpr double PARABOLA = 0.034e-6 * 86400.0;  // s a day per °C², 0.034 ppm/°C²
constexpr double TURNOVER = 25.0;                // °C
constexpr double MEAN_TEMPERATURE = 18.0;        // °C, the year's, coldest in mid-January
constexpr double SEASON = 6.0;                   // °C either side over the year
constexpr double DAILY = 2.0;                    // °C either side over the day, warmest at 15:00
constexpr double RUNNING_WARMER = 12.0;          // °C, the running crystal while the machine is on
constexpr double WANDER = 0.01;                  // s a day: the sd of each rate's change from day to day
constexpr std::int64_t PIECE = 10 * MINUTE;      // the rates held for at most this long

// The machine's times.
constexpr std::int64_t BOOT_TO_RUN = 30 * NS;    // from the kernel's read of the RTC to the timer's run at boot
constexpr std::int64_t RESUME_TO_RUN = 2 * NS;
constexpr std::int64_t TIMER_DELAY = 137 * NS;   // RandomizedDelaySec=5min, FixedRandomDelay: the same each hour
// The measure's reads of the RTC take this long, and its sleeps overshoot by
// the kernel's timer slack and a wakeup.
constexpr std::int64_t RTC_READ = 20'000;        // ns
constexpr std::int64_t SLEEP_OVERSHOOT = 60'000; // ns
constexpr double TYPED_SIGMA = 0.3;              // s, a reading by eye from a trusted clock

double seconds(std::int64_t ns) { return static_cast<double>(ns) / static_cast<double>(NS); }
// A clock that loses r seconds a day of its own loses r / (86400 + r) of each true nanosecond.
double loss_of(double per_day) { return per_day / (86400.0 + per_day); }

// Seeded, and the same with every standard library.
struct Random {
    std::mt19937_64 bits;
    explicit Random(std::uint64_t seed) : bits(seed) {}
    double uniform() { return static_cast<double>(bits() >> 11) * 0x1.0p-53; }  // [0, 1)
    double gaussian() {
        const double u = 1.0 - uniform(), v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * PI * v);
    }
    std::int64_t within(std::int64_t span) { return static_cast<std::int64_t>(uniform() * static_cast<double>(span)); }
};

// What each crystal loses a day at its turnover (sys:RTC), and whether its
// rate moves with the seasons and wanders; without, each loses its rate exactly.
struct Crystals {
    double running = 10.0;  // the system clock's, while the machine runs
    double rtc = 10.0;      // the hardware clock's, always
    bool seasons = true;
};

const std::int64_t YEAR_START = utc(2027, 1, 4, 0, 0, 0) * NS;  // a Monday
const std::int64_t NEW_YEAR = utc(2027, 1, 1, 0, 0, 0) * NS;

// Seasons, then the day, in °C.
double ambient(std::int64_t t) {
    const double day = seconds(t - NEW_YEAR) / 86400.0;
    const double hour = seconds(floor_div(t, NS) % (DAY / NS) * NS) / 3600.0;
    return MEAN_TEMPERATURE - SEASON * std::cos(2.0 * PI * (day - 15.0) / 365.25) -
           DAILY * std::cos(2.0 * PI * (hour - 3.0) / 24.0);
}

// A clock's count of its own nanoseconds, the fraction kept.
struct Count {
    std::int64_t ns = 0;
    double fraction = 0.0;
    void run(double ticks) {
        const double whole = std::floor(ticks + fraction);
        ns += static_cast<std::int64_t>(whole);
        fraction = ticks + fraction - whole;
    }
    void set(std::int64_t value) { ns = value, fraction = 0.0; }
};

class YearMachine;
YearMachine* measuring = nullptr;  // the machine whose RTC the measure reads
extern const RtcReading YEAR_RTC;

// The machine the run sees, in true time. The system clock, CLOCK_MONOTONIC
// and CLOCK_BOOTTIME count the running crystal's nanoseconds while on; the
// RTC its own, always. Booting, the kernel sets the clock to the RTC's whole
// second and a half; resuming, it adds the sleep as the RTC counted it. The
// measure at boot is the real one, reading the RTC's whole seconds.
class YearMachine final : public testing::FakeMachine {
public:
    enum Power { On, Suspended, Off };

    YearMachine(const Crystals& c, std::int64_t t, std::uint64_t seed) : crystals(c), now(t) {
        sys.set(t);
        rtc.set(t);
        boot_id.fill(0x5a);
        Random random(seed);
        for (auto* w : {&wander_running, &wander_rtc}) {
            w->resize(DAYS + 40);
            for (std::size_t d = 1; d < w->size(); ++d) (*w)[d] = (*w)[d - 1] + WANDER * random.gaussian();
        }
    }

    const Crystals crystals;
    std::int64_t now;  // true time, ns
    Power power = Off;
    Count sys, mono, boottime, rtc;
    BootId boot_id;
    int boots = 0;
    double rtc_set_off = 0.0;  // s, the RTC less true time when last set
    double off_gain = 0.0;     // s, the most the RTC gained over true time between a set and a boot
    // What each crystal lost, and counted of its own, over running and off time: the true averages.
    double lost_running = 0.0, own_running = 0.0, lost_off = 0.0, own_off = 0.0;  // s
    // The offset while on, clock less true time (positive: ahead), at the end of each piece.
    struct Sample {
        std::int64_t t;
        double offset;  // s
        double weight;  // s of running time it stands for
        bool booting;   // between a boot and its first run, which makes up the time off
    };
    std::vector<Sample> samples;
    bool booting = false;

    double offset() const { return seconds(sys.ns - now); }

    // Each crystal's rate at t, s a day.
    double running_rate(std::int64_t t) const { return rate(crystals.running, ambient(t) + RUNNING_WARMER, wander_running, t); }
    double rtc_rate(std::int64_t t) const { return rate(crystals.rtc, ambient(t), wander_rtc, t); }

    void advance(std::int64_t until) {
        while (now < until) {
            const std::int64_t dt = std::min(until - now, PIECE);
            const std::int64_t mid = now + dt / 2;
            const double span = static_cast<double>(dt);
            const double r_rtc = loss_of(rtc_rate(mid));
            rtc.run(span * (1.0 - r_rtc));
            if (power == On) {
                const double r = loss_of(running_rate(mid));
                const double ticks = span * (1.0 - r);
                sys.run(ticks), mono.run(ticks), boottime.run(ticks);
                lost_running += span * r / 1e9, own_running += ticks / 1e9;
            } else {
                lost_off += span * r_rtc / 1e9, own_off += span * (1.0 - r_rtc) / 1e9;
            }
            now += dt;
            if (power == On) samples.push_back({now, offset(), seconds(dt), booting});
        }
    }
    // Off until t, then booted, with a new boot id.
    void power_off_until(std::int64_t t) {
        power = Off;
        booting = true;
        advance(t);
        off_gain = std::max(off_gain, seconds(rtc.ns - now) - rtc_set_off);
        sys.set(floor_div(rtc.ns, NS) * NS + NS / 2);
        mono.set(0), boottime.set(0);
        power = On;
        ++boots;
        boot_id[0] = static_cast<unsigned char>(boots);
        boot_id[1] = static_cast<unsigned char>(boots >> 8);
    }
    void suspend_until(std::int64_t t) {
        power = Suspended;
        const std::int64_t from = rtc.ns;
        advance(t);
        const std::int64_t slept = rtc.ns - from;
        sys.ns += slept, boottime.ns += slept;
        power = On;
    }
    // The true time at which the system clock reads `clock`, from now at the present rate.
    std::int64_t reaches(std::int64_t clock) const {
        if (sys.ns >= clock) return now;
        const double r = loss_of(running_rate(now));
        return now + static_cast<std::int64_t>(std::ceil(static_cast<double>(clock - sys.ns) / (1.0 - r))) + 1000;
    }

    int read_clock(Instant& clock) override {
        clock = {floor_div(sys.ns, NS), static_cast<long>(sys.ns - floor_div(sys.ns, NS) * NS)};
        return 0;
    }
    int read_boot_clocks(BootClocks& boot) override {
        if (!boot_id_readable) return ENOENT;
        boot = {boot_id, mono.ns, boottime.ns};
        return 0;
    }
    bool boot_id_readable = true;  // false: as in some containers, no side file is kept
    int measure_hardware_clock(double& behind) override {
        ++measures;
        measuring = this;
        return tickwise::measure_hardware_clock(behind, YEAR_RTC);
    }
    int step_clock(std::int64_t s) override {
        steps.push_back(s);
        sys.ns += s * NS;
        return 0;
    }
    HardwareClockResult set_hardware_clock(std::int64_t) override {
        ++hardware_clock_sets;
        rtc = sys;
        rtc_set_off = offset();
        return written();
    }

private:
    std::vector<double> wander_running, wander_rtc;  // s a day, at each day's start

    double rate(double base, double temperature, const std::vector<double>& wander, std::int64_t t) const {
        if (!crystals.seasons) return base;
        const double day = seconds(t - YEAR_START) / 86400.0;
        const auto d = static_cast<std::size_t>(std::clamp(day, 0.0, static_cast<double>(wander.size() - 2)));
        const double w = wander[d] + (day - static_cast<double>(d)) * (wander[d + 1] - wander[d]);
        const double from_turnover = temperature - TURNOVER;
        return base + PARABOLA * from_turnover * from_turnover + w;
    }
};

// The measure's view of the simulated RTC: each read takes RTC_READ and sees
// the whole second in its middle; each sleep overshoots.
const RtcReading YEAR_RTC{
    .open = [](const char*, int& fd) { fd = 7; return 0; },
    .close = [](int) {},
    .keeps_local_time = [](bool& local) { local = false; return 0; },
    .read_time = [](int, DATETIME& t) {
        measuring->advance(measuring->now + RTC_READ / 2);
        const std::int64_t second = floor_div(measuring->rtc.ns, NS);
        measuring->advance(measuring->now + RTC_READ / 2);
        return rtc_fields(second, false, t);
    },
    .read_clock = [](Instant& at) { return measuring->read_clock(at); },
    .sleep = [](std::int64_t ns) { measuring->advance(measuring->now + ns + SLEEP_OVERSHOOT); return 0; },
};

// One day of use, in true time.
struct Day {
    bool on = false;
    std::int64_t boot = 0, off = 0;
    std::int64_t lunch = 0, back = 0;  // a suspend over lunch; 0: none
};

// The year's days, the same for every policy: weekdays but two holiday weeks.
std::vector<Day> days_of_the_year(std::uint64_t seed) {
    Random random(seed);
    std::vector<Day> days(DAYS);
    for (int d = 0; d < DAYS; ++d) {
        Day& day = days[static_cast<std::size_t>(d)];
        const int week = d / 7;
        day.on = d % 7 < 5 && week != 31 && week != 50;  // early August, and the week before Christmas
        const std::int64_t midnight = YEAR_START + d * DAY;
        day.boot = midnight + 8 * HOUR + random.within(20 * MINUTE);
        day.off = midnight + 18 * HOUR + random.within(20 * MINUTE);
        if (random.uniform() < 0.3) {
            day.lunch = midnight + 12 * HOUR + 30 * MINUTE + random.within(15 * MINUTE);
            day.back = day.lunch + 30 * MINUTE + random.within(30 * MINUTE);
        }
    }
    return days;
}

// When the person reads: in January a week apart, or around power-offs
// (evenings before the machine goes off and mornings after it boots, three
// days a week for two weeks, then weekly); then once a month.
std::vector<std::int64_t> reading_times(const std::vector<Day>& days, bool around_power_offs, std::uint64_t seed,
                                        std::int64_t& calibrated) {
    Random random(seed);
    std::vector<std::int64_t> times;
    const auto daytime = [&](const Day& d) { return d.boot + 2 * HOUR + random.within(2 * HOUR); };
    for (int d = 0; d < 28; ++d) {
        const Day& day = days[static_cast<std::size_t>(d)];
        if (!day.on) continue;
        if (around_power_offs && d < 14 && (d % 7 == 0 || d % 7 == 2 || d % 7 == 4)) {
            times.push_back(day.off - 10 * MINUTE);
            const Day& next = days[static_cast<std::size_t>(d + (d % 7 == 4 ? 3 : 2))];
            if (d % 7 != 4) times.push_back(next.boot + 15 * MINUTE);
        } else if (d % 7 == 0) {
            times.push_back(daytime(day));
        }
    }
    std::sort(times.begin(), times.end());
    calibrated = times.back();
    for (int month = 2; month <= 12; ++month) {
        std::int64_t d = (utc(2027, month, 1, 0, 0, 0) * NS - YEAR_START) / DAY;
        while (!days[static_cast<std::size_t>(d)].on) ++d;
        times.push_back(daytime(days[static_cast<std::size_t>(d)]));
    }
    return times;
}

// What a policy decides the timer's argument from.
struct PolicyInput {
    const ReadingsRecord& readings;  // as kept, after the latest reading
    bool calibrated;                 // January's readings all taken
    double true_rate, true_off_rate, true_one_rate;  // the year's averages, s a day on each clock's own days
};

// The fit over the readings taken before `until` (the machine's clock, ns).
RateFit fit_before(const ReadingsRecord& record, std::int64_t until) {
    std::array<Reading, MAX_READINGS> in{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < record.count && record.readings[i].clock < until; ++i) {
        const KeptReading& k = record.readings[i];
        in[n++] = {seconds(k.clock), k.offset, k.sigma, static_cast<double>(k.stepped), seconds(k.running), false};
    }
    return fit_rates({in.data(), n});
}

std::string rate_text(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", rate);
    return text;
}
std::string rates_text(double rate, double off_rate) { return rate_text(rate) + ":" + rate_text(off_rate); }

const std::int64_t FEBRUARY = utc(2027, 2, 1, 0, 0, 0) * NS;

// The rate policy: from the readings so far to the argument the timer runs
// with, "" for no timer.
struct Policy {
    const char* name;
    bool around_power_offs;  // January's readings: around power-offs, else a week apart
    std::function<std::string(const PolicyInput&)> argument;
    // The bounds the automatic rate is to keep (expect_target), checked for
    // a policy that sets this: `auto`, once it is built.
    bool target = false;
    bool reads_when_due = false;  // a reading too when a run says one is due
};

const std::vector<Policy>& policies() {
    static const std::vector<Policy> all{
        // The README's procedure: readings a week apart in January, then the
        // timer the last of them names, for the rest of the year.
        {"January's rate", false,
         [](const PolicyInput& in) -> std::string {
             if (!in.calibrated) return "";
             const RateFit fit = fit_before(in.readings, FEBRUARY);
             if (fit.kind == FitKind::Two) return rates_text(fit.rate, fit.off_rate);
             return fit.kind == FitKind::One && fit.rate > 0.0 ? rate_text(fit.rate) : "";
         }},
        {"the year's one rate", false, [](const PolicyInput& in) { return rate_text(in.true_one_rate); }},
        {"the year's two rates", false,
         [](const PolicyInput& in) { return rates_text(in.true_rate, in.true_off_rate); }},
        // Two rates from January's readings around power-offs. Until they give
        // them the timer runs at 0:0, which steps only what the readings and
        // the boots find but keeps the side file and writes the RTC at every
        // run, so the readings can tell running from off time; one rate, if
        // the readings give no more.
        {"January's two rates", true,
         [](const PolicyInput& in) -> std::string {
             if (!in.calibrated) return "0:0";
             const RateFit fit = fit_before(in.readings, FEBRUARY);
             if (fit.kind == FitKind::Two) return rates_text(fit.rate, fit.off_rate);
             return fit.kind == FitKind::One && fit.rate > 0.0 ? rate_text(fit.rate) : "0:0";
         }},
        // The latest fit over all the readings so far, refitted after each:
        // each rate less one standard deviation, the safe side, since a
        // second stepped ahead is never undone. 0:0 (as above) until the
        // fit gives two rates, or January's readings are all taken.
        {"the latest fit", true,
         [](const PolicyInput& in) -> std::string {
             const RateFit fit = fit_before(in.readings, INT64_MAX);
             if (fit.kind == FitKind::Two)
                 return rates_text(fit.rate - fit.rate_sigma, fit.off_rate - fit.off_rate_sigma);
             if (!in.calibrated) return "0:0";
             return fit.kind == FitKind::One && fit.rate - fit.rate_sigma > 0.0 ? rate_text(fit.rate - fit.rate_sigma)
                                                                                : "0:0";
         }},
        // The README's one timer: the readings' rates at each run, from the
        // first; January's readings around power-offs, for two rates. Its
        // bounds (expect_target) are not yet kept: the fit lags the seasons.
        {"auto", true, [](const PolicyInput&) { return std::string("auto"); }, false},
        // And the readings it asks for when due, besides the month's.
        {"auto, read when due", true, [](const PolicyInput&) { return std::string("auto"); }, false, true},
    };
    return all;
}

struct YearCase {
    const char* name;  // sys:RTC, s lost a day at the turnover
    Crystals crystals;
};

void PrintTo(const YearCase& k, std::ostream* os) { *os << k.name; }

// All in seconds; offset is the clock less true time, positive when ahead, while running.
struct Figures {
    std::string argument;  // the timer's last
    int runs = 0, readings = 0, boots = 0, steps = 0;
    double stepped = 0.0;  // s, all the steps'
    double most_ahead = -INF;
    double median_off = 0.0;  // of |offset|, over running time
    std::array<double, 12> month{};  // mean offset over each month's running time
    double most_off = 0.0;           // |offset|, anywhere
    // After the first month:
    double most_behind_later = -INF, most_ahead_later = -INF;
    double off_gain = 0.0;           // the most the RTC gained over one off period
    double true_rate = 0.0, true_off_rate = 0.0, true_one_rate = 0.0;
};

// A correcting run with the timer's argument; false when it failed.
// `due`: the run said a reading is due.
bool correcting_run(YearMachine& machine, const std::string& argument, bool& due) {
    const bool automatic = argument == AUTO;
    const Rate rate = automatic ? Rate{} : parse_rate(argument.c_str());
    Asked asked;
    asked.automatic = automatic;
    Report report(CATALOG_EN, -1);
    Diagnostics diagnostics(CATALOG_EN);
    const Ran ran = run_in(machine, automatic ? std::nullopt : std::optional{rate.per_day}, report, diagnostics,
                           rate.off_per_day, asked);
    EXPECT_EQ(ran.done.status, EXIT_OK) << argument << ": " << diagnostics.text();
    EXPECT_NE(ran.plan.kind, Plan::Refuse) << argument << ": " << diagnostics.text();
    due = diagnostics.text().find("a reading is due") != std::string_view::npos;
    if (automatic && std::getenv("YEAR_AWAIT") != nullptr && ran.plan.automatic.awaiting != Plan::Automatic::NotAwaiting)
        std::printf("await %d day %.0f\n", static_cast<int>(ran.plan.automatic.awaiting), seconds(machine.now - YEAR_START) / 86400);
    if (automatic && std::getenv("YEAR_TRACE") != nullptr) {
        // The rates auto used, as they change.
        static std::string said;
        const std::string text(diagnostics.text());
        const std::string rates = text.substr(0, text.find(':', text.find(':') + 1));
        if (ran.plan.kind == Plan::Step && rates != said)
            std::printf("day %.1f, %.2f s off: %s", seconds(machine.now - YEAR_START) / 86400, machine.offset(),
                        text.c_str());
        if (ran.plan.kind == Plan::Step) said = rates;
    }
    return ran.done.status == EXIT_OK;
}

// `again`: the reading's lines ask for one more a minute from now, as the
// person reading them then takes.
// `follows`: the person does what a refusal's line says: starts the
// readings over, and sets the clock to the reading.
bool reading_run(YearMachine& machine, Random& typing, bool& again, bool follows = false) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f+-%.1f", -machine.offset() + TYPED_SIGMA * typing.gaussian(), TYPED_SIGMA);
    Asked asked;
    asked.mode = Observation::Reading;
    asked.reading = text;
    asked.behind = true;
    Report report(CATALOG_EN, -1);
    Diagnostics diagnostics(CATALOG_EN);
    Ran ran = run_in(machine, std::nullopt, report, diagnostics, std::nullopt, asked);
    if (follows && ran.done.status != EXIT_OK &&
        diagnostics.text().find("start over with --forget-readings") != std::string_view::npos) {
        Asked forget;
        forget.mode = Observation::ForgetReadings;
        Report r(CATALOG_EN, -1);
        Diagnostics d(CATALOG_EN);
        run_in(machine, std::nullopt, r, d, std::nullopt, forget);
        asked.set = true;
        Report again_report(CATALOG_EN, -1);
        Diagnostics again_diagnostics(CATALOG_EN);
        ran = run_in(machine, std::nullopt, again_report, again_diagnostics, std::nullopt, asked);
        EXPECT_EQ(ran.done.status, EXIT_OK) << "--behind " << text << " --set: " << again_diagnostics.text();
        again = false;
        return ran.done.status == EXIT_OK;
    }
    EXPECT_EQ(ran.done.status, EXIT_OK) << "--behind " << text << ": " << diagnostics.text();
    again = report.text().find("take one more a minute from now") != std::string_view::npos;
    return ran.done.status == EXIT_OK;
}

constexpr std::uint64_t SEED = 35;

// The year for one case and policy; `truth` holds the year's averages (from
// a first pass without a timer, where they are still 0). No readings without
// a policy, nor unless `read`.
Figures simulate(const Crystals& crystals, const Policy* policy, const Figures& truth, bool read = true,
                 bool boot_id = true) {
    const std::vector<Day> days = days_of_the_year(SEED);
    std::int64_t calibrated = 0;
    std::vector<std::int64_t> readings =
        policy != nullptr && read ? reading_times(days, policy->around_power_offs, SEED + 1, calibrated) : std::vector<std::int64_t>{};
    std::size_t next_reading = 0;
    Random typing(SEED + 2);
    // Both clocks set right the morning the year starts.
    YearMachine machine(crystals, YEAR_START + 7 * HOUR, SEED + 3);
    machine.boot_id_readable = boot_id;
    Figures f;
    std::string argument;
    const auto choose = [&] {
        if (policy == nullptr) return;
        const ReadingsRecord record = machine.get<ReadingsCodec>().record;
        argument = policy->argument(
            {record, machine.now >= calibrated, truth.true_rate, truth.true_off_rate, truth.true_one_rate});
    };
    choose();
    const auto next_due = [](std::int64_t clock) { return (floor_div(clock - TIMER_DELAY, HOUR) + 1) * HOUR + TIMER_DELAY; };
    bool ok = true;
    const auto run = [&] {
        if (argument.empty() || !ok) return;
        bool said_due = false;
        ok = correcting_run(machine, argument, said_due);
        ++f.runs;
        machine.booting = false;
        EXPECT_LT(std::abs(machine.offset()), 86400.0) << argument;
        // Read within the hour, while the machine is on.
        if (said_due && policy->reads_when_due) {
            const std::int64_t t = machine.now + 20 * MINUTE;
            readings.insert(std::upper_bound(readings.begin() + static_cast<std::ptrdiff_t>(next_reading), readings.end(), t), t);
        }
    };
    for (const Day& day : days) {
        if (!day.on || !ok) continue;
        machine.power_off_until(day.boot);
        machine.advance(machine.now + BOOT_TO_RUN);
        run();  // Persistent=true: the run missed while off
        std::int64_t due = next_due(machine.sys.ns);
        bool lunched = day.lunch == 0;
        while (ok) {
            const std::int64_t event = std::min({next_reading < readings.size() ? readings[next_reading] : INT64_MAX,
                                                 lunched ? INT64_MAX : day.lunch, day.off});
            const std::int64_t fire = argument.empty() ? INT64_MAX : machine.reaches(due);
            if (fire < event) {
                machine.advance(fire);
                run();
                due = next_due(std::max(machine.sys.ns, due));
            } else if (event == day.off) {
                machine.advance(day.off);
                break;
            } else if (!lunched && event == day.lunch) {
                machine.advance(day.lunch);
                machine.suspend_until(day.back);
                lunched = true;
                if (machine.sys.ns >= due) {  // the hour's run missed while suspended
                    machine.advance(machine.now + RESUME_TO_RUN);
                    run();
                    due = next_due(machine.sys.ns);
                }
            } else {
                machine.advance(event);
                ++next_reading;
                bool again = false;
                ok = reading_run(machine, typing, again, argument == AUTO);
                ++f.readings;
                // The auto user follows the lines; the fixed rates' users, as before, read on schedule.
                if (again && ok && argument == AUTO) readings.insert(readings.begin() + static_cast<std::ptrdiff_t>(next_reading), machine.now + MINUTE);
                const std::string before = argument;
                choose();
                if (argument != before) due = next_due(machine.sys.ns);
            }
        }
    }
    if (std::getenv("YEAR_TRACE") != nullptr && policy != nullptr && std::string(policy->name) == std::getenv("YEAR_TRACE")) {
        Asked asked;
        asked.mode = Observation::ListReadings;
        Report report(CATALOG_EN, -1);
        Diagnostics diagnostics(CATALOG_EN);
        run_in(machine, std::nullopt, report, diagnostics, std::nullopt, asked);
        std::printf("%s%s", std::string(report.text()).c_str(), std::string(diagnostics.text()).c_str());
    }
    f.argument = argument;
    f.boots = machine.boots;
    f.off_gain = machine.off_gain;
    f.steps = static_cast<int>(machine.steps.size());
    for (const std::int64_t s : machine.steps) {
        EXPECT_LE(s, STEP_LIMIT);
        f.stepped += static_cast<double>(s);
    }
    f.true_rate = machine.lost_running / (machine.own_running / 86400.0);
    f.true_off_rate = machine.lost_off / (machine.own_off / 86400.0);
    f.true_one_rate = (machine.lost_running + machine.lost_off) / ((machine.own_running + machine.own_off) / 86400.0);

    // The figures over the running time.
    std::array<double, 12> weight{};
    std::vector<std::pair<double, double>> off;  // |offset|, weight
    const std::int64_t first_month_ends = YEAR_START + 31 * DAY;
    std::array<std::int64_t, 13> month_starts{};
    for (int m = 0; m < 13; ++m) month_starts[m] = utc(2027 + m / 12, m % 12 + 1, 1, 0, 0, 0) * NS;
    for (const auto& s : machine.samples) {
        f.most_ahead = std::max(f.most_ahead, s.offset);
        f.most_off = std::max(f.most_off, std::abs(s.offset));
        if (s.t >= first_month_ends) {
            f.most_ahead_later = std::max(f.most_ahead_later, s.offset);
            if (!s.booting) f.most_behind_later = std::max(f.most_behind_later, -s.offset);
        }
        off.emplace_back(std::abs(s.offset), s.weight);
        for (int m = 0; m < 12; ++m)
            if (s.t > month_starts[m] && s.t <= month_starts[m + 1]) f.month[m] += s.offset * s.weight, weight[m] += s.weight;
    }
    for (int m = 0; m < 12; ++m) f.month[m] = weight[m] > 0 ? f.month[m] / weight[m] : 0.0;
    std::sort(off.begin(), off.end());
    double total = 0.0, half = 0.0;
    for (const auto& [o, w] : off) total += w;
    for (const auto& [o, w] : off)
        if ((half += w) >= total / 2) {
            f.median_off = o;
            break;
        }
    return f;
}

// The bounds a rate that follows the readings is to keep, after the first
// month: within 1 s + an hour's loss + 1 s behind true time while running,
// and at most 0.5 s ahead (with an RTC that gains, what it gains over one off
// period more).
void expect_target(const YearCase& k, const Figures& f) {
    const double behind = 1.0 + k.crystals.running / 24.0 + 1.0;
    const double ahead = 0.5 + (k.crystals.rtc < 0.0 ? f.off_gain : 0.0);
    EXPECT_LE(f.most_behind_later, behind) << k.name;
    EXPECT_LE(f.most_ahead_later, ahead) << k.name;
}

void print(const YearCase& k, const Policy& p, const Figures& f) {
    std::printf("year: %-6s %-21s %-12s %4d runs %3d steps %2d readings: most ahead %7.2f s, median off %7.2f s, "
                "after January most ahead %6.2f s, most behind %6.2f s; monthly",
                k.name, p.name, f.argument.c_str(), f.runs, f.steps, f.readings, f.most_ahead, f.median_off,
                f.most_ahead_later, f.most_behind_later);
    for (const double m : f.month) std::printf(" %+.1f", m);
    std::printf("\n");
}

class Year : public ::testing::TestWithParam<YearCase> {};

// A year of seasons through today's explicit rates: no failed run, no step
// over the limit, never a day off; the figures printed.
TEST_P(Year, ExplicitRatesThroughTheSeasons) {
    const YearCase& k = GetParam();
    const Figures truth = simulate(k.crystals, nullptr, {});
    std::printf("year: %-6s true averages over the year: %.3f:%.3f s a day running:off, %.3f over all the time; "
                "%d boots\n",
                k.name, truth.true_rate, truth.true_off_rate, truth.true_one_rate, truth.boots);
    for (const Policy& p : policies()) {
        const Figures f = simulate(k.crystals, &p, truth);
        print(k, p, f);
        EXPECT_LT(f.most_off, 86400.0) << p.name;
        // A timer from January on, but where the readings name none (a clock that gains).
        if (!f.argument.empty()) {
            EXPECT_GT(f.runs, 2000) << p.name;
        }
        if (p.target) expect_target(k, f);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Year,
                         ::testing::Values(YearCase{"10:10", {.running = 10.0, .rtc = 10.0}},
                                           YearCase{"10:2", {.running = 10.0, .rtc = 2.0}},
                                           YearCase{"100:20", {.running = 100.0, .rtc = 20.0}},
                                           YearCase{"10:-2", {.running = 10.0, .rtc = -2.0}}),
                         [](const auto& info) {
                             std::string name = std::string("sys_") + info.param.name;
                             for (char& c : name) c = c == ':' ? '_' : c == '-' ? 'm' : c;
                             return name;
                         });

// The measure at a new boot, against an RTC whose second turns at a known
// phase of the system clock's: over many phases it finds the offset with no
// bias, though each poll sees the turn up to a millisecond late.
TEST(YearMeasure, FindsTheRtcUnbiasedOverThePhases) {
    YearMachine machine({.running = 10.0, .rtc = 10.0, .seasons = false}, YEAR_START, SEED);
    machine.power_off_until(YEAR_START + HOUR);
    Random phase(SEED);
    constexpr int TIMES = 400;
    double sum = 0.0, worst = 0.0;
    for (int i = 0; i < TIMES; ++i) {
        machine.rtc.ns = machine.sys.ns + phase.within(2 * NS) - NS;  // the crystals alike: it stays so
        const double truth = seconds(machine.rtc.ns - machine.sys.ns);
        double behind = 0.0;
        ASSERT_EQ(machine.measure_hardware_clock(behind), 0);
        sum += behind - truth;
        worst = std::max(worst, std::abs(behind - truth));
    }
    std::printf("year: the measure's error over %d phases: mean %+.1f us, worst %.1f us\n", TIMES, sum / TIMES * 1e6,
                worst * 1e6);
    EXPECT_LT(std::abs(sum / TIMES), 50e-6);
    EXPECT_LT(worst, 1.2e-3);  // a poll and its overshoot
}

// Rates held constant and given exactly: two rates keep the clock as right
// in November, after some 200 boots, as in February; nothing builds up.
// (December and August hold a holiday, after which an RTC that gains leaves
// the clock ahead a while.)
TEST(YearConstantRates, TwoExactRatesBuildNothingUp) {
    for (const YearCase& k : {YearCase{"10:2", {.running = 10.0, .rtc = 2.0, .seasons = false}},
                              YearCase{"10:10", {.running = 10.0, .rtc = 10.0, .seasons = false}},
                              YearCase{"100:20", {.running = 100.0, .rtc = 20.0, .seasons = false}},
                              YearCase{"10:-2", {.running = 10.0, .rtc = -2.0, .seasons = false}}}) {
        const Policy exact{"exact rates", false, [&](const PolicyInput&) { return std::string(k.name); }};
        const Figures f = simulate(k.crystals, &exact, {}, false);
        print(k, exact, f);
        // Where the RTC gains, what a weekend leaves ahead varies with the month's weekends.
        if (k.crystals.rtc < 0.0) continue;
        EXPECT_NEAR(f.month[10], f.month[1], 0.02) << k.name << ": the offset builds up";
    }
}

// One exact rate, an RTC that loses what the clock loses: each boot's first
// run measures the RTC and makes up the half second the kernel's read of it
// left, so nothing builds up over the boots either. Without the boot id (no
// side file, nothing measured) the same year walks by those half seconds,
// and what ends ahead stays ahead.
TEST(YearConstantRates, OneExactRateBuildsNothingUp) {
    const Crystals alike{.running = 10.0, .rtc = 10.0, .seasons = false};
    const Policy exact{"one exact rate", false, [](const PolicyInput&) { return std::string("10"); }};
    const YearCase k{"10", alike};
    const Figures measured = simulate(alike, &exact, {}, false);
    const Figures unmeasured = simulate(alike, &exact, {}, false, false);
    print(k, exact, measured);
    print(k, {"no boot id", false, exact.argument}, unmeasured);
    // One rate counts its own steps' seconds as elapsed time, as it always
    // has (its rate is the clock's loss on its own days, steps and all): an
    // exact rate of the crystal's then leaves rate x stepped / 86400 to the year.
    EXPECT_NEAR(measured.month[10], measured.month[1], 0.05 + 10.0 * measured.stepped / 86400.0)
        << "the offset builds up";
    EXPECT_LT(measured.most_ahead, 0.1);
    // This year's boots walk the unmeasured clock some seconds ahead.
    EXPECT_GT(std::abs(unmeasured.month[10] - unmeasured.month[1]), 1.0) << "no walk to stop: the test shows nothing";
}

}  // namespace
}  // namespace tickwise
