#include "core/rate_fit.h"

#include <cmath>

#include "core/units.h"

namespace tickwise {
namespace {

constexpr double NaN = RateFit::NaN;
constexpr double SECONDS_PER_DAY = static_cast<double>(SECONDS_A_DAY);

// 1/sigma^2, or 0 for a reading that is not fitted.
double weight(const Reading& r) {
    if (r.excluded || !std::isfinite(r.clock) || !std::isfinite(r.offset) || !std::isfinite(r.stepped) ||
        !std::isfinite(r.running) || !(r.sigma > 0.0))
        return 0.0;
    const double w = 1.0 / (r.sigma * r.sigma);
    return std::isfinite(w) ? w : 0.0;
}

// e^-x for x >= 0 without the C library's exp (the editions load no libm):
// e^-(x/1024) by its series, squared ten times; relative error under 1e-9.
// Ages past 60 time constants weigh e^-60: nothing, but never zero.
double decay(double x) {
    if (!(x > 0.0)) return 1.0;
    const double y = (x < 60.0 ? x : 60.0) / 1024.0;
    double e = 1.0 - y * (1.0 - y / 2.0 * (1.0 - y / 3.0 * (1.0 - y / 4.0 * (1.0 - y / 5.0 * (1.0 - y / 6.0)))));
    for (int i = 0; i < 10; ++i) e *= e;
    return e;
}

// The fit's memory: a reading's clock against that of the MIN_COUNTED-th
// newest usable reading, `pivot`. Those newer count in full.
double memory(const Reading& r, double pivot) { return decay((pivot - r.clock) / SECONDS_PER_DAY / RATE_MEMORY); }

// The loss with tickwise's steps added back: what the clock lost since the
// origins, less where it started.
double loss(const Reading& r) { return r.offset + r.stepped; }

// Elapsed time is measured on the machine's clock, steps and all, as the
// correction measures it; rates are therefore seconds a day of the clock's
// own days. Returns the columns of the model in days from the origin: the
// elapsed time (one rate), or the running and the off time (two rates).
void columns(const RateFit& origin, const Reading& r, int slopes, double x[2]) {
    const double elapsed = (r.clock - origin.origin_clock) / SECONDS_PER_DAY;
    const double running = (r.running - origin.origin_running) / SECONDS_PER_DAY;
    if (slopes == 1) {
        x[0] = elapsed;
        x[1] = 0.0;
    } else {
        x[0] = running;
        x[1] = elapsed - running;
    }
}

struct Solution {
    bool ok = false;
    double slope[2] = {NaN, NaN};
    double sigma[2] = {NaN, NaN};
    double intercept = NaN;
    double chi2 = NaN;
    int dof = 0;
    double middle = NaN;  // the weighted mean of the fitted readings' clocks
};

double root(double x) { return x >= 0.0 ? std::sqrt(x) : NaN; }

// Weighted least squares of loss = intercept + slope . x. With the columns
// centred on their weighted means the intercept drops out of the normal
// equations, which leave one or two unknowns, solved by Cramer's rule; the
// slopes' variances are the diagonal of the inverse normal matrix.
// Each reading weighs 1/sigma^2 times its memory weight.
Solution solve(std::span<const Reading> readings, const RateFit& origin, int slopes, double pivot) {
    Solution s;
    double sw = 0.0, sx[2] = {0.0, 0.0}, sy = 0.0, st = 0.0, counted = 0.0;
    int used = 0;
    for (const Reading& r : readings) {
        if (weight(r) == 0.0) continue;
        const double m = memory(r, pivot), w = weight(r) * m;
        double x[2];
        columns(origin, r, slopes, x);
        sw += w;
        sx[0] += w * x[0];
        sx[1] += w * x[1];
        sy += w * loss(r);
        st += w * (r.clock - origin.origin_clock);
        counted += m;
        ++used;
    }
    const double mx[2] = {sx[0] / sw, sx[1] / sw}, my = sy / sw;
    s.middle = origin.origin_clock + st / sw;
    double c00 = 0.0, c01 = 0.0, c11 = 0.0, g0 = 0.0, g1 = 0.0;
    for (const Reading& r : readings) {
        const double w = weight(r) * memory(r, pivot);
        if (w == 0.0) continue;
        double x[2];
        columns(origin, r, slopes, x);
        const double d0 = x[0] - mx[0], d1 = x[1] - mx[1], dy = loss(r) - my;
        c00 += w * d0 * d0;
        c01 += w * d0 * d1;
        c11 += w * d1 * d1;
        g0 += w * d0 * dy;
        g1 += w * d1 * dy;
    }
    double var[2] = {NaN, NaN};
    if (slopes == 1) {
        if (!(c00 > 0.0)) return s;
        s.slope[0] = g0 / c00;
        var[0] = 1.0 / c00;
    } else {
        // Singular, to rounding, when the running time is a straight line
        // in the elapsed time: the shares do not tell the rates apart.
        const double det = c00 * c11 - c01 * c01;
        if (!(det > 1e-12 * c00 * c11)) return s;
        s.slope[0] = (g0 * c11 - g1 * c01) / det;
        s.slope[1] = (c00 * g1 - c01 * g0) / det;
        var[0] = c11 / det;
        var[1] = c00 / det;
    }
    s.intercept = my - s.slope[0] * mx[0] - (slopes == 2 ? s.slope[1] * mx[1] : 0.0);

    s.chi2 = 0.0;
    for (const Reading& r : readings) {
        const double w = weight(r) * memory(r, pivot);
        if (w == 0.0) continue;
        double x[2];
        columns(origin, r, slopes, x);
        double miss = loss(r) - s.intercept - s.slope[0] * x[0];
        if (slopes == 2) miss -= s.slope[1] * x[1];
        s.chi2 += w * miss * miss;
    }
    s.dof = used - (slopes + 1);
    // Readings scattered more than their sigmas say (a user who types less
    // carefully than claimed) widen the uncertainty by sqrt(chi2/dof);
    // readings closer than claimed never narrow it below what the sigmas give.
    // The degrees of freedom are the readings that count, by their memory weights.
    const double dof = counted - (slopes + 1);
    const double scale = s.dof > 0 && dof > 0.0 && s.chi2 > dof ? root(s.chi2 / dof) : 1.0;
    for (int j = 0; j < slopes; ++j)
        s.sigma[j] = root(var[j]) * scale;
    s.ok = true;
    return s;
}

bool certain(double value, double sigma) { return sigma <= MAX_RELATIVE_SIGMA * std::fabs(value); }

bool off_rate_known(double value, double sigma) {
    const double allowed = MAX_RELATIVE_SIGMA * std::fabs(value);
    return sigma <= (allowed > OFF_RATE_FLOOR ? allowed : OFF_RATE_FLOOR) && std::fabs(value) < FASTEST_OFF_RATE;
}

}  // namespace

RateFit fit_rates(std::span<const Reading> readings) {
    RateFit fit;
    fit.residual.fill(NaN);
    if (readings.size() > MAX_READINGS) {
        fit.why = FitWhy::TooMany;
        return fit;
    }

    // The first usable reading is the origin; the span and the running
    // shares of the intervals between consecutive usable readings; the
    // newest clocks, for the memory's pivot.
    std::array<double, MIN_COUNTED> newest{};
    const Reading* last = nullptr;
    double first_clock = 0.0, last_clock = 0.0, min_share = 0.0, max_share = 0.0;
    bool shares = false;
    for (const Reading& r : readings) {
        if (weight(r) == 0.0) continue;
        if (last == nullptr) {
            fit.origin_clock = r.clock;
            fit.origin_running = r.running;
            first_clock = last_clock = r.clock;
        } else {
            first_clock = r.clock < first_clock ? r.clock : first_clock;
            last_clock = r.clock > last_clock ? r.clock : last_clock;
            const double elapsed = r.clock - last->clock;
            if (elapsed > MIN_SHARE_INTERVAL) {
                const double share = (r.running - last->running) / elapsed;
                min_share = !shares || share < min_share ? share : min_share;
                max_share = !shares || share > max_share ? share : max_share;
                shares = true;
            }
        }
        // Kept in descending order.
        std::size_t at = static_cast<std::size_t>(fit.used < MIN_COUNTED ? fit.used : MIN_COUNTED);
        for (; at > 0 && newest[at - 1] < r.clock; --at)
            if (at < MIN_COUNTED) newest[at] = newest[at - 1];
        if (at < MIN_COUNTED) newest[at] = r.clock;
        last = &r;
        ++fit.used;
    }
    if (fit.used < 2) {
        fit.why = FitWhy::TooFew;
        return fit;
    }
    const double pivot = newest[static_cast<std::size_t>(fit.used < MIN_COUNTED ? fit.used : MIN_COUNTED) - 1];
    if (last_clock - first_clock < MIN_SPAN) {
        fit.why = FitWhy::TooShort;
        return fit;
    }

    // The rate moves on its own: by the next reading, about WANDER_AHEAD
    // days after the latest, it has walked from where the fit measured it,
    // its readings' weighted middle.
    const auto wander = [&](double sigma) {
        return root(sigma * sigma + RATE_WANDER * RATE_WANDER * fit.wander_days);
    };
    fit.why = FitWhy::NoMix;
    if (shares && max_share - min_share >= MIN_SHARE_SPREAD) {
        const auto known = [](const Solution& s) {
            return s.ok && certain(s.slope[0], s.sigma[0]) && off_rate_known(s.slope[1], s.sigma[1]);
        };
        Solution two = solve(readings, fit, 2, pivot);
        // Two rates, once told apart, stay so: where the recent readings alone
        // cannot (a month apart, all by day), every reading at full weight.
        if (!known(two)) {
            const Solution whole = solve(readings, fit, 2, -std::numeric_limits<double>::infinity());
            if (known(whole)) two = whole;
        }
        if (known(two)) {
            fit.kind = FitKind::Two;
            fit.why = FitWhy::None;
            fit.rate = two.slope[0];
            fit.rate_sigma_read = two.sigma[0];
            fit.off_rate = two.slope[1];
            fit.off_rate_sigma_read = two.sigma[1];
            fit.wander_days = (last_clock - two.middle) / SECONDS_PER_DAY + WANDER_AHEAD;
            fit.rate_sigma = wander(two.sigma[0]);
            fit.off_rate_sigma = wander(two.sigma[1]);
            fit.intercept = two.intercept;
            fit.chi2 = two.chi2;
            fit.dof = two.dof;
        } else if (two.ok) {
            fit.why = FitWhy::TooUncertain;
            fit.wander_days = (last_clock - two.middle) / SECONDS_PER_DAY + WANDER_AHEAD;
            fit.rough_rate = two.slope[0];
            fit.rough_rate_sigma = wander(two.sigma[0]);
            fit.rough_off_rate = two.slope[1];
            fit.rough_off_rate_sigma = wander(two.sigma[1]);
        }
    }
    if (fit.kind != FitKind::Two) {
        const Solution one = solve(readings, fit, 1, pivot);
        if (!one.ok) {  // every usable reading at one moment; the span check keeps this out
            fit.why = FitWhy::TooShort;
            return fit;
        }
        fit.rate = one.slope[0];
        fit.rate_sigma_read = one.sigma[0];
        fit.wander_days = (last_clock - one.middle) / SECONDS_PER_DAY + WANDER_AHEAD;
        fit.rate_sigma = wander(one.sigma[0]);
        fit.intercept = one.intercept;
        fit.chi2 = one.chi2;
        fit.dof = one.dof;
        if (certain(fit.rate, fit.rate_sigma_read)) {
            fit.kind = FitKind::One;
        } else {
            fit.why = FitWhy::TooUncertain;
        }
    }
    for (std::size_t i = 0; i < readings.size(); ++i)
        fit.residual[i] = residual(fit, readings[i]);
    return fit;
}

double predicted_loss(const RateFit& fit, double clock, double running) {
    const double elapsed = (clock - fit.origin_clock) / SECONDS_PER_DAY;
    if (fit.kind != FitKind::Two) return fit.intercept + fit.rate * elapsed;
    const double on = (running - fit.origin_running) / SECONDS_PER_DAY;
    return fit.intercept + fit.rate * on + fit.off_rate * (elapsed - on);
}

double residual(const RateFit& fit, const Reading& reading) {
    return loss(reading) - predicted_loss(fit, reading.clock, reading.running);
}

}  // namespace tickwise
