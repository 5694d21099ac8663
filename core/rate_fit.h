#pragma once

// The rate found from readings of a trusted clock: a weighted least-squares
// line through the clock's loss, one rate for all of the time, or one while
// the machine runs and one (the hardware clock's) while it is off.
// Pure arithmetic, no heap and no exceptions.

#include <array>
#include <cstddef>
#include <limits>
#include <span>

#include "core/units.h"

namespace tickwise {

inline constexpr std::size_t MAX_READINGS = 64;
inline constexpr double MIN_SPAN = SECONDS_A_DAY;  // seconds of clock time the readings must cover
inline constexpr double MAX_RELATIVE_SIGMA = 0.1;  // rate_sigma_read over |rate|, inclusive
// The running shares of the intervals must differ by this much for two rates.
inline constexpr double MIN_SHARE_SPREAD = 0.2;
// An interval this short (seconds) carries no rate: two readings a minute
// apart confirm each other, and weigh nothing in the shares.
inline constexpr double MIN_SHARE_INTERVAL = 60.0;
// Two rates only when the off rate is known to a tenth of itself or to
// OFF_RATE_FLOOR, whichever is larger (one standard deviation), and is under
// FASTEST_OFF_RATE: else one rate, TooUncertain.
inline constexpr double OFF_RATE_FLOOR = 0.1;       // seconds a day
inline constexpr double FASTEST_OFF_RATE = 1000.0;  // seconds a day
// Recent readings weigh more: each reading's weight is multiplied by
// exp(-age / RATE_MEMORY), its age in the clock's days counted from the
// MIN_COUNTED-th newest usable reading, so those newest always count in full.
// An exponential memory and not a window, so no reading drops out at once;
// 45 days, half a season, over which a quartz's rate moves a tenth or two of
// a second a day, and long enough that readings a week apart are not noise.
inline constexpr double RATE_MEMORY = 45.0;  // days
inline constexpr int MIN_COUNTED = 3;        // readings: a week's in January, three months' later
// The rate's own random walk, seconds a day per square root of a day: the
// seasons move a quartz's rate a few tenths of a second a day over months,
// about 0.03 * sqrt(30) = 0.16 s a day in a month. Added to each rate's
// sigma over the time from the fit's weighted middle to WANDER_AHEAD days
// past its latest reading, when the next reading is due.
inline constexpr double RATE_WANDER = 0.03;
inline constexpr double WANDER_AHEAD = 30.0;  // days: a reading a month

// One comparison with a trusted clock. All in seconds.
struct Reading {
    double clock = 0.0;    // the machine's clock at the reading, since 1970
    double offset = 0.0;   // how far the clock is behind true time; negative when ahead
    double sigma = 0.0;    // the offset's uncertainty: 0.3 for a typed time, 1 by eye
    double stepped = 0.0;  // tickwise's steps up to the reading, from any origin
    double running = 0.0;  // the machine's running time up to the reading, from any origin
    bool excluded = false; // kept, and given a residual, but not fitted
};

enum class FitKind { None, One, Two };

// Why the fit is no more than its kind: why no rate at all (None), or why
// one rate and not two (One: NoMix, or TooUncertain for the two-rate fit).
enum class FitWhy {
    None,          // nothing missing: two rates
    TooFew,        // fewer than 2 usable readings
    TooMany,       // more than MAX_READINGS readings
    TooShort,      // the usable readings span less than MIN_SPAN
    TooUncertain,  // rate_sigma_read over a tenth of |rate|
    NoMix,         // the intervals' running shares too alike to tell two rates apart
};

// Rates in seconds lost a day, on the clock's own days. Estimates not made
// are NaN; a fit refused as TooUncertain keeps its one-rate estimate.
struct RateFit {
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    FitKind kind = FitKind::None;
    FitWhy why = FitWhy::None;
    double rate = NaN;            // while running (Two), or over all the time (One)
    double rate_sigma = NaN;      // the readings' own, and the wander by the next reading
    double off_rate = NaN;        // while off or suspended; Two only
    double off_rate_sigma = NaN;  // as rate_sigma
    // The readings' own uncertainty, the wander left out: what the refusals
    // (TooUncertain, off rate known) judge, as it shrinks with more readings.
    double rate_sigma_read = NaN;
    double off_rate_sigma_read = NaN;
    double wander_days = NaN;     // days the wander is counted over
    double intercept = NaN;       // the fitted loss at origin_clock, seconds
    double origin_clock = NaN;    // the first usable reading's clock
    double origin_running = NaN;  // and its running time
    double chi2 = NaN;            // sum of (residual / sigma)^2 over the fitted readings, each by its memory weight
    // One rate where two were fitted but not known to a tenth: their
    // estimates, sigmas with the wander; NaN where none was made.
    double rough_rate = NaN, rough_rate_sigma = NaN, rough_off_rate = NaN, rough_off_rate_sigma = NaN;
    int used = 0;                 // readings fitted
    int dof = 0;                  // used less the parameters
    // offset + stepped less the fitted loss, seconds, for each reading
    // passed (excluded ones too); NaN where there is no estimate.
    std::array<double, MAX_READINGS> residual{};
};

// Fits the readings not excluded, in the order they were taken. A reading
// whose sigma is not positive or whose values are not finite is not usable.
RateFit fit_rates(std::span<const Reading> readings);

// The clock's loss, tickwise's steps added back, that the fit expects at a
// clock of `clock` and a running time of `running` (on the readings'
// origins); NaN without an estimate.
double predicted_loss(const RateFit& fit, double clock, double running);

// How far a reading's loss (offset + stepped) is from the fit's, seconds:
// about 3600 for a reading typed in the wrong time zone.
double residual(const RateFit& fit, const Reading& reading);

}  // namespace tickwise
