// The lines of every run, worded from the catalogue.

#include "report/lines.h"

#include <cstring>

#include "core/units.h"
#include "report/decimal.h"

namespace tickwise {

namespace {

// A rate as a person writes it, with the edition's decimal point: 10, 10.4, -3,25.
std::string_view rate_text(float rate, char point, char (&out)[DECIMAL_MAX]) {
    std::size_t n = format_exact(rate, 6, point, out);
    while (out[n - 1] == '0') --n;
    if (out[n - 1] == point) --n;
    return {out, n};
}

// Numbers as the edition writes them: "10.57", "10,57".
struct Decimal {
    char text[DECIMAL_MAX + 1];
    // A value that rounds to zero is written "0.00", not "-0.00".
    // One the readings' lines cannot hold (not finite, 2^64 or more) is "?",
    // never blank.
    Decimal(double value, int decimals, char point) {
        double half = 0.5;
        for (int i = 0; i < decimals; ++i) half /= 10;
        if (format_decimal(value > -half && value < half ? 0.0 : value, decimals, point, text, sizeof text) == 0) {
            text[0] = '?';
            text[1] = '\0';
        }
    }
    operator std::string_view() const { return text; }
};

// A kept file's full path in `directory`, or its name alone.
std::string_view file_path(std::string_view directory, FileId id, char (&out)[4096 + 64]) {
    std::size_t n = 0;
    for (const char c : directory)
        if (n < 4096) out[n++] = c;
    if (n > 0 && out[n - 1] != '/') out[n++] = '/';
    for (const char* c = file_row(id).name; *c != '\0'; ++c) out[n++] = *c;
    return {out, n};
}

}  // namespace

void say_refusal(const Refusal& r, Diagnostics& diagnostics) {
    char then_text[DATE_MAX], now_text[DATE_MAX], per_day[DECIMAL_MAX];
    const std::string_view then{then_text, date_text(r.record, then_text)};
    const std::string_view now{now_text, date_text(r.now, now_text)};
    using V = Diagnostics::Value;
    switch (r.kind) {
    case Refusal::DirectoryRemoved: return diagnostics.error<DIAG_DIRECTORY_REMOVED>(r.error);
    case Refusal::ClockUnreadable: return diagnostics.error<DIAG_CANNOT_READ_CLOCK>(r.error);
    case Refusal::FileUnreadable: return diagnostics.error_of(file_row(r.file).cannot_read, r.error);
    case Refusal::FileRefused:
        if (r.refused == FileRefusal::SymbolicLink) return diagnostics.line<DIAG_REFUSED_SYMLINK>(file_row(r.file).name);
        if (r.refused == FileRefusal::HardLinks) return diagnostics.line<DIAG_REFUSED_HARD_LINKS>(file_row(r.file).name);
        return diagnostics.line<DIAG_REFUSED_NOT_REGULAR>(file_row(r.file).name);
    case Refusal::RecordAhead: return diagnostics.line<DIAG_RECORD_AHEAD>(then, now);
    case Refusal::RecordTooOld: return diagnostics.line<DIAG_RECORD_TOO_OLD>(then, now);
    case Refusal::StepOverADay:
        return diagnostics.line<DIAG_STEP_OVER_A_DAY>(V::number(r.seconds), V::number(r.elapsed),
                                                      rate_text(r.rate, diagnostics.catalog().decimal_point, per_day));
    case Refusal::NotATime: return diagnostics.line<DIAG_NOT_A_TIME>(V::echo(r.text));
    case Refusal::NoSuchTime: return diagnostics.line<DIAG_NO_SUCH_TIME>(V::echo(r.text));
    case Refusal::NotSeconds: return diagnostics.line<DIAG_NOT_SECONDS>(V::echo(r.text));
    case Refusal::OffsetOverADay: {
        // Never cast: --behind may give up to 1e308.
        char seconds[32];
        if (format_beyond(r.offset, static_cast<double>(SECONDS_A_DAY), diagnostics.catalog().decimal_point, seconds,
                          sizeof seconds) == 0)
            return diagnostics.line<DIAG_OFFSET_FAR_OVER_A_DAY>();
        return diagnostics.line<DIAG_OFFSET_OVER_A_DAY>(seconds);
    }
    case Refusal::MissesByAnHour: return diagnostics.line<DIAG_READING_MISSES>(V::number(static_cast<std::int64_t>(r.offset)));
    case Refusal::ReadingsDamaged: return diagnostics.line<DIAG_DAMAGED_READINGS>();
    case Refusal::ReadingUnderNtp: return diagnostics.line<DIAG_READING_UNDER_NTP>();
    case Refusal::NoSuchReading: return diagnostics.line<DIAG_NO_SUCH_READING>(V::echo(r.text), V::number(r.seconds));
    }
}

void say_damage(StateFault fault, Diagnostics& diagnostics) {
    switch (fault) {
    case StateFault::Short: return diagnostics.line<DIAG_DAMAGED_SHORT>();
    case StateFault::NanCarry: return diagnostics.line<DIAG_DAMAGED_NAN_CARRY>();
    case StateFault::NegativeCarry: return diagnostics.line<DIAG_DAMAGED_NEGATIVE_CARRY>();
    case StateFault::InfiniteCarry: return diagnostics.line<DIAG_DAMAGED_INFINITE_CARRY>();
    case StateFault::CarryOverASecond: return diagnostics.line<DIAG_DAMAGED_CARRY_OVER_A_SECOND>();
    case StateFault::None: return;
    }
}

// Why reading i is left out of the rate, where it is.
static void say_not_fitted(const ReadingsView& v, std::size_t i, Report& report) {
    const Diagnostics::Value number = Diagnostics::Value::number(static_cast<std::int64_t>(i + 1));
    switch (v.standing[i]) {
    case Standing::Unconfirmed: return report.say<READING_NOT_FITTED>(number, READING_WHY_UNCONFIRMED);
    case Standing::Outlier: return report.say<READING_NOT_FITTED>(number, READING_WHY_OUTLIER);
    case Standing::Shift: return report.say<READING_NOT_FITTED>(number, READING_WHY_SHIFT);
    case Standing::Outvoted: return report.say<READING_NOT_FITTED>(number, READING_WHY_OUTVOTED);
    case Standing::Fitted:
    case Standing::LeftOut: return;
    }
}

// The timer the readings' rate or rates advise, against those enabled now.
static void say_advice(const Plan& plan, Report& report) {
    using V = Diagnostics::Value;
    const ReadingsView& v = plan.view;
    const RateFit& fit = v.fit;
    const char point = report.catalog().decimal_point;
    // Two timers enabled would each correct the clock.
    if (plan.timers.count >= 2) report.say<READING_TIMERS_TWICE>(V::number(static_cast<std::int64_t>(plan.timers.count)));
    char unit[UNIT_MAX];
    const std::string_view name{unit, timer_unit(report.catalog().timer, fit, unit)};
    // A minus escaped is quoted for the shell.
    char quoted[UNIT_MAX + 2];
    std::size_t n = 0;
    const bool quote = name.find('\\') != std::string_view::npos;
    if (quote) quoted[n++] = '\'';
    for (const char c : name) quoted[n++] = c;
    if (quote) quoted[n++] = '\'';
    const std::string_view to_use{quoted, n};
    switch (v.advice) {
    case Advice::NoTimerGains: return report.say<READING_NO_TIMER_GAINS>(Decimal(fit.rate, 2, point));
    case Advice::NoTimerFast: return report.say<READING_NO_TIMER_FAST>(Decimal(fit.rate, 2, point));
    case Advice::TimerAgrees:
        return report.say<READING_TIMER_AGREES>(std::string_view(plan.timers.name[v.agreeing].data()));
    case Advice::SwitchTimer: {
        // Every timer enabled now is named.
        char now[TimerNames::MAX * 130];
        std::size_t n = 0;
        for (std::size_t i = 0; i < plan.timers.count; ++i) {
            if (i > 0) now[n++] = ' ';
            for (const char* c = plan.timers.name[i].data(); *c != '\0'; ++c) now[n++] = *c;
        }
        return report.say<READING_SWITCH_TIMER>(std::string_view(now, n), to_use);
    }
    case Advice::EnableTimer: return report.say<READING_ENABLE_TIMER>(to_use);
    case Advice::ReadAgain:
    case Advice::TooUncertain: return;
    }
}

// What the decision found of the reading just taken, beyond its offset.
static void say_standing(const ReadingsView& v, std::size_t i, Report& report) {
    using V = Diagnostics::Value;
    const char point = report.catalog().decimal_point;
    const V number = V::number(static_cast<std::int64_t>(i + 1));
    switch (v.standing[i]) {
    case Standing::Unconfirmed:
        if (v.zone_like[i]) return report.say<READING_ZONE_LIKE>(number);
        return report.say<READING_UNCONFIRMED>(number, number);
    case Standing::Outlier:
        if (v.against_alone[i] < i)
            return report.say<READING_DISAGREES>(number, V::number(static_cast<std::int64_t>(v.against_alone[i] + 1)),
                                                 Decimal(v.miss[i], 1, point), Decimal(v.miss_sigma[i], 1, point));
        return report.say<READING_OUTLIER>(number, Decimal(v.miss[i], 1, point), Decimal(v.miss_sigma[i], 1, point),
                                           number);
    case Standing::Shift:
        return report.say<READING_SHIFT>(V::number(static_cast<std::int64_t>(i)), number,
                                         V::number(static_cast<std::int64_t>(i)));
    case Standing::Fitted:
        if (v.outvoted_now < i) {
            const V outvoted = V::number(static_cast<std::int64_t>(v.outvoted_now + 1));
            report.say<READING_OUTVOTED>(outvoted, V::number(static_cast<std::int64_t>(i)), number, outvoted);
        }
        if (v.confirmed_by[i] < i)
            report.say<READING_CONFIRMED>(number, V::number(static_cast<std::int64_t>(v.confirmed_by[i] + 1)));
        else if (v.alone[i])
            report.say<READING_ALONE>(number);
        return;
    case Standing::Outvoted:
    case Standing::LeftOut: return;
    }
}

// What the readings give: the latest one or all of them, the rate, and the
// advice the decision chose.
void say_readings(const Plan& plan, Report& report) {
    const ReadingsView& v = plan.view;
    const ReadingsRecord& r = *plan.readings;
    const bool latest_only = plan.kind == Plan::Reading;
    const char point = report.catalog().decimal_point;
    using V = Diagnostics::Value;
    const RateFit& fit = v.fit;
    char path[4096 + 64];
    const std::string_view file = file_path(plan.directory, FileId::Readings, path);
    if (r.count == 0) return report.say<READING_NONE>(file);
    if (!latest_only) report.say<READING_FILE>(file);
    for (std::size_t i = latest_only ? r.count - 1 : 0; i < r.count; ++i) {
        const KeptReading& k = r.readings[i];
        const V number = V::number(static_cast<std::int64_t>(i + 1));
        if (latest_only) {
            if (k.offset >= 0) report.say<READING_BEHIND>(number, Decimal(k.offset, 1, point), Decimal(k.sigma, 1, point));
            else report.say<READING_AHEAD>(number, Decimal(-k.offset, 1, point), Decimal(k.sigma, 1, point));
            if (i > 0) {
                const KeptReading& p = r.readings[i - 1];
                const double lost = k.offset - p.offset + seconds_of(moved(k) - moved(p));
                const Decimal days(nanoseconds_to_days(k.clock - p.clock), 1, point);
                const Decimal stepped(seconds_of(moved(k) - moved(p)), 1, point);
                const V since = V::number(static_cast<std::int64_t>(i));
                if (lost < 0) report.say<READING_SINCE_GAINED>(since, days, Decimal(-lost, 1, point), stepped);
                else report.say<READING_SINCE>(since, days, Decimal(lost, 1, point), stepped);
            }
            say_standing(v, i, report);
            break;
        }
        char when[DATE_MAX];
        const std::string_view date{when, date_text(k.clock / NANOS_PER_SECOND, when)};
        const double residual = fit.residual[i];
        // Ahead as the reading said it, never "-4.0 s behind".
        const bool ahead = k.offset < 0;
        const Decimal off(ahead ? -k.offset : k.offset, 1, point), sigma(k.sigma, 1, point);
        if (residual == residual && ahead)
            report.say<READING_LISTED_AHEAD>(number, date, off, sigma, Decimal(residual, 2, point));
        else if (residual == residual)
            report.say<READING_LISTED>(number, date, off, sigma, Decimal(residual, 2, point));
        else if (ahead)
            report.say<READING_LISTED_ALONE_AHEAD>(number, date, off, sigma);
        else
            report.say<READING_LISTED_ALONE>(number, date, off, sigma);
        say_not_fitted(v, i, report);
    }
    const V first_kept = V::number(static_cast<std::int64_t>(v.left_out + 1));
    if (v.left_out > 0 && v.left_out_by_ntp) report.say<READING_LEFT_OUT_NTP>(first_kept);
    else if (v.left_out > 0) report.say<READING_LEFT_OUT>(first_kept);
    char when[DATE_MAX];
    const std::string_view again{when, date_text(v.read_again, when)};
    // The intervals printed are two standard deviations.
    switch (v.advice) {
    case Advice::ReadAgain: return report.say<READING_READ_AGAIN>(again);
    case Advice::TooUncertain:
        return report.say<READING_TOO_UNCERTAIN>(Decimal(fit.rate, 2, point), Decimal(2 * fit.rate_sigma, 2, point), again);
    default: break;
    }
    if (fit.kind == FitKind::Two) {
        report.say<READING_RATES>(Decimal(fit.rate, 2, point), Decimal(2 * fit.rate_sigma, 2, point),
                                  Decimal(fit.off_rate, 2, point), Decimal(2 * fit.off_rate_sigma, 2, point));
    } else {
        report.say<READING_RATE>(Decimal(fit.rate, 2, point), Decimal(2 * fit.rate_sigma, 2, point));
        if (v.one_rate_why == ReadingsView::SharesAlike) report.say<READING_ONE_RATE_WHY>();
        if (v.one_rate_why == ReadingsView::OffRateUncertain) report.say<READING_ONE_RATE_UNCERTAIN>();
    }
    if (!latest_only && v.reading_due != 0) report.say<READING_DUE_AFTER>(std::string_view(when, date_text(v.reading_due, when)));
    say_advice(plan, report);
}

void say_set(const Plan& plan, Report& report) {
    const std::int64_t by = plan.set_by.value_or(0);
    const Decimal seconds(seconds_of(by < 0 ? -by : by), 3, report.catalog().decimal_point);
    if (by < 0) return report.say<READING_SET_BACK>(seconds);
    report.say<READING_SET_FORWARD>(seconds);
}

void say_forgotten(const Plan& plan, Diagnostics& diagnostics) {
    using V = Diagnostics::Value;
    const V number = V::number(static_cast<std::int64_t>(plan.forgotten));
    const V kept = V::number(static_cast<std::int64_t>(plan.readings->count));
    switch (plan.forgot) {
    case Plan::Renumbered: return diagnostics.line<DIAG_READING_FORGOTTEN>(number, kept);
    case Plan::LatestForgotten: return diagnostics.line<DIAG_LATEST_READING_FORGOTTEN>(number, kept);
    case Plan::OnlyForgotten: return diagnostics.line<DIAG_ONLY_READING_FORGOTTEN>();
    }
}

std::size_t timer_unit(std::string_view prefix, const RateFit& fit, char (&out)[UNIT_MAX]) {
    std::size_t n = 0;
    const auto put = [&](std::string_view s) {
        for (const char c : s) {
            // systemd reads '-' in an instance as '/'.
            const std::string_view escaped = c == '-' ? std::string_view("\\x2d") : std::string_view(&c, 1);
            for (const char e : escaped)
                if (n + 1 < UNIT_MAX) out[n++] = e;
        }
    };
    for (const char c : prefix)
        if (n + 1 < UNIT_MAX) out[n++] = c;
    put(Decimal(fit.rate, 2, '.'));
    if (fit.kind == FitKind::Two) {
        put(":");
        put(Decimal(fit.off_rate, 2, '.'));
    }
    put(".timer");
    out[n] = '\0';
    return n;
}

void say_note(const Plan& plan, Diagnostics& diagnostics) {
    if (plan.readings_unusable) diagnostics.line<DIAG_READINGS_NOT_COUNTED>();
    switch (plan.note) {
    case Plan::NoNote: return;
    case Plan::ClocksMissing: return diagnostics.line<DIAG_CLOCKS_ONE_RATE>(DIAG_CLOCKS_MISSING);
    case Plan::ClocksDamaged: return diagnostics.line<DIAG_CLOCKS_ONE_RATE>(DIAG_CLOCKS_DAMAGED);
    case Plan::ClocksMismatched: return diagnostics.line<DIAG_CLOCKS_ONE_RATE>(DIAG_CLOCKS_MISMATCHED);
    case Plan::NoBootId: return diagnostics.line<DIAG_NO_BOOT_ID>(Diagnostics::Value::error(plan.note_error));
    case Plan::BootsUncounted: return diagnostics.line<DIAG_CLOCKS_BOOTS_UNCOUNTED>();
    }
}

void say_awaiting(const Plan& plan, Diagnostics& diagnostics) {
    const Plan::Automatic& a = plan.automatic;
    char when[DATE_MAX];
    switch (a.awaiting) {
    case Plan::Automatic::NotAwaiting: return;
    case Plan::Automatic::NoReadings: return diagnostics.line<DIAG_AUTO_NO_READINGS>();
    case Plan::Automatic::ReadAgain:
        return diagnostics.line<DIAG_AUTO_READ_AGAIN>(std::string_view(when, date_text(a.read_again, when)));
    case Plan::Automatic::Unchecked:
        return diagnostics.line<DIAG_AUTO_UNCHECKED>(std::string_view(when, date_text(a.read_again, when)));
    case Plan::Automatic::Disputed: return diagnostics.line<DIAG_AUTO_DISPUTED>();
    case Plan::Automatic::TwoRatesNeeded: return diagnostics.line<DIAG_AUTO_TWO_RATES_NEEDED>();
    case Plan::Automatic::TooFast:
        return diagnostics.line<DIAG_AUTO_TOO_FAST>(Decimal(a.rate, 2, diagnostics.catalog().decimal_point));
    }
}

// The intervals printed are two standard deviations, as the readings' lines print them.
void say_auto_rates(const Plan& plan, Diagnostics& diagnostics) {
    const Plan::Automatic& a = plan.automatic;
    if (!a.used) return;
    const char point = diagnostics.catalog().decimal_point;
    if (a.kind == FitKind::Two)
        return diagnostics.line<DIAG_AUTO_RATES>(Decimal(a.at, 2, point), Decimal(a.off_at, 2, point),
                                                 Decimal(a.rate, 2, point), Decimal(2 * a.rate_sigma, 2, point),
                                                 Decimal(a.off_rate, 2, point), Decimal(2 * a.off_rate_sigma, 2, point));
    diagnostics.line<DIAG_AUTO_RATE>(Decimal(a.at, 2, point), Decimal(a.rate, 2, point),
                                     Decimal(2 * a.rate_sigma, 2, point));
}

void say_reading_due(const Plan& plan, Diagnostics& diagnostics) {
    if (plan.automatic.reading_due) diagnostics.line<DIAG_READING_DUE>();
}

void say_hardware_clock(const HardwareClockResult& hw, Diagnostics& diagnostics) {
    const std::string_view device = hw.device != nullptr ? hw.device : "";
    const Diagnostics::Value why = Diagnostics::Value::error(hw.error);
    switch (hw.failed_step) {
    case HardwareClockStep::Open: return diagnostics.line<DIAG_CANNOT_OPEN_RTC>(device, why);
    case HardwareClockStep::Adjtime: return diagnostics.line<DIAG_CANNOT_READ_ADJTIME>(why);
    case HardwareClockStep::Clock: return diagnostics.line<DIAG_CANNOT_READ_CLOCK_FOR_RTC>(why);
    case HardwareClockStep::Set:
    case HardwareClockStep::None: return diagnostics.line<DIAG_CANNOT_SET_RTC>(device, why);
    }
}

// What a dry run would have done, after the lines the run itself would say.
void say_dry_run(const Plan& plan, const Executed& done, Diagnostics& diagnostics) {
    using V = Diagnostics::Value;
    if (done.status != EXIT_OK) {
        if (done.stepped >= 0) return diagnostics.line<DIAG_DRY_RUN_STEP_THEN_STOPPED>(V::number(done.stepped));
        return diagnostics.line<DIAG_DRY_RUN_STOPPED>();
    }
    switch (plan.kind) {
    case Plan::Step: diagnostics.line<DIAG_DRY_RUN_STEP>(V::number(plan.seconds)); break;
    case Plan::Record: diagnostics.line<DIAG_DRY_RUN_BASELINE>(); break;
    case Plan::Reading: {
        if (!plan.set_by) return diagnostics.line<DIAG_DRY_RUN_READING>();
        const std::int64_t by = *plan.set_by;
        char seconds[DECIMAL_MAX + 1];
        format_decimal(seconds_of(by < 0 ? -by : by), 3, diagnostics.catalog().decimal_point, seconds, sizeof seconds);
        if (by < 0) diagnostics.line<DIAG_DRY_RUN_SET_BACK>(std::string_view(seconds));
        else diagnostics.line<DIAG_DRY_RUN_SET_FORWARD>(std::string_view(seconds));
        break;
    }
    case Plan::ForgetReading:
        return diagnostics.line<DIAG_DRY_RUN_FORGET_READING>(V::number(static_cast<std::int64_t>(plan.forgotten)));
    case Plan::ForgetReadings:
        if (plan.readings_exist) return diagnostics.line<DIAG_DRY_RUN_FORGET>();
        return;
    case Plan::ListReadings:
    case Plan::Status: return;
    case Plan::Report:
        // Not due, and yet the side files and the RTC are kept.
        if (plan.clocks && done.hardware_clock.status == HardwareClockStatus::Absent)
            diagnostics.line<DIAG_DRY_RUN_KEEP_CLOCKS_NO_RTC>();
        else if (plan.clocks) diagnostics.line<DIAG_DRY_RUN_KEEP_CLOCKS>();
        if (plan.readings) diagnostics.line<DIAG_DRY_RUN_KEEP_READINGS>();
        if (!plan.clocks && !plan.readings) diagnostics.line<DIAG_DRY_RUN_NOTHING>();
        break;
    case Plan::Refuse: diagnostics.line<DIAG_DRY_RUN_NOTHING>(); break;
    }
    const HardwareClockResult& hw = done.hardware_clock;
    if ((done.stepped < 0 && !done.set) || hw.status != HardwareClockStatus::Planned) return;
    char text[DATE_MAX];
    const std::string_view when{text, date_text(hw.time, text)};
    if (hw.local) return diagnostics.line<DIAG_DRY_RUN_RTC_LOCAL>(hw.device, when);
    diagnostics.line<DIAG_DRY_RUN_RTC_UTC>(hw.device, when);
}

void say_done(const Plan& plan, bool quiet, Diagnostics& diagnostics) {
    using V = Diagnostics::Value;
    const char* name = file_row(FileId::Readings).name;
    if (plan.kind == Plan::Reading && plan.readings->count == 1 && !quiet)
        return diagnostics.line<DIAG_FIRST_READING>(V::file(name));
    if (plan.kind == Plan::ForgetReading) return say_forgotten(plan, diagnostics);
    if (plan.kind != Plan::ForgetReadings) return;
    if (plan.readings_found == FileStatus::Damaged) return diagnostics.line<DIAG_DAMAGED_READINGS_REMOVED>(V::file(name));
    if (plan.readings_found != FileStatus::Ok) return diagnostics.line<DIAG_UNREAD_READINGS_REMOVED>(V::file(name));
    if (plan.readings->count == 1) return diagnostics.line<DIAG_ONE_READING_FORGOTTEN>(V::file(name));
    diagnostics.line<DIAG_READINGS_FORGOTTEN>(V::number(static_cast<std::int64_t>(plan.readings->count)), V::file(name));
}

void say_status(const Plan& plan, Report& report) {
    using V = Diagnostics::Value;
    const StatusView& s = plan.status;
    const char point = report.catalog().decimal_point;
    char when[DATE_MAX], first[DATE_MAX], last[DATE_MAX], rate[DECIMAL_MAX], off[DECIMAL_MAX];
    report.say<STATUS_DIRECTORY>(plan.directory);
    if (s.state == FileStatus::Ok) {
        char carry[DECIMAL_MAX];
        const std::string_view carried{carry, format_exact(s.record.carry, 6, point, carry)};
        report.say<STATUS_RECORD>(std::string_view(when, date_text(s.record.last_update, when)), carried);
    } else if (s.state == FileStatus::Missing) {
        report.say<STATUS_NO_RECORD>();
    } else {
        report.say<STATUS_RECORD_UNUSABLE>();
    }
    // Each timer with what it owes now; or, for a rate given, that rate's.
    const auto owed = [&](const StatusOwed& o) {
        if (o.automatic && !o.parsed) return report.say<STATUS_AUTO_NO_RATE>();
        if (!o.parsed) return;
        // auto's rates as the readings' lines print them; a timer's as it names them.
        const Decimal automatic(o.rate, 2, point), automatic_off(o.off_rate ? *o.off_rate : 0.0f, 2, point);
        const std::string_view at = o.automatic ? std::string_view(automatic.text) : rate_text(o.rate, point, rate);
        if (!o.known && o.off_rate) {
            char both[2 * DECIMAL_MAX + 1];
            std::size_t n = 0;
            for (const char c : at) both[n++] = c;
            both[n++] = ':';
            for (const char c : rate_text(*o.off_rate, point, off)) both[n++] = c;
            return report.say<STATUS_OWED_UNKNOWN>(std::string_view(both, n));
        }
        if (!o.known) return report.say<STATUS_OWED_UNKNOWN>(at);
        const Decimal total(o.total, 2, point);
        if (o.off_rate)
            return report.say<STATUS_OWED_TWO>(
                at, o.automatic ? std::string_view(automatic_off.text) : rate_text(*o.off_rate, point, off), total);
        report.say<STATUS_OWED>(at, total);
    };
    if (s.timers.count == 0) report.say<STATUS_NO_TIMER>();
    for (std::size_t i = 0; i < s.timers.count; ++i) {
        report.say<STATUS_TIMER>(std::string_view(s.timers.name[i].data()));
        if (!s.rate_given) owed(s.owed[i]);
    }
    if (s.rate_given) owed(s.owed[0]);
    if (s.readings == FileStatus::Missing) {
        report.say<STATUS_NO_READINGS>();
    } else if (s.readings != FileStatus::Ok) {
        report.say<STATUS_READINGS_UNUSABLE>();
    } else if (plan.readings->count == 0) {
        report.say<STATUS_NO_READINGS>();
    } else {
        const ReadingsRecord& r = *plan.readings;
        const std::int64_t from = r.readings[0].clock, to = r.readings[r.count - 1].clock;
        report.say<STATUS_READINGS>(V::number(static_cast<std::int64_t>(r.count)),
                                    std::string_view(first, date_text(from / NANOS_PER_SECOND, first)),
                                    std::string_view(last, date_text(to / NANOS_PER_SECOND, last)),
                                    Decimal(nanoseconds_to_days(to - from), 1, point));
        const RateFit& fit = plan.view.fit;
        const std::string_view again{when, date_text(plan.view.read_again, when)};
        // The intervals printed are two standard deviations.
        if (fit.kind == FitKind::Two)
            report.say<READING_RATES>(Decimal(fit.rate, 2, point), Decimal(2 * fit.rate_sigma, 2, point),
                                      Decimal(fit.off_rate, 2, point), Decimal(2 * fit.off_rate_sigma, 2, point));
        else if (fit.kind == FitKind::One)
            report.say<READING_RATE>(Decimal(fit.rate, 2, point), Decimal(2 * fit.rate_sigma, 2, point));
        else if (fit.why == FitWhy::TooUncertain)
            report.say<READING_TOO_UNCERTAIN>(Decimal(fit.rate, 2, point), Decimal(2 * fit.rate_sigma, 2, point), again);
        else
            report.say<READING_READ_AGAIN>(again);
        for (std::size_t i = 0; i < r.count; ++i) say_not_fitted(plan.view, i, report);
        if (fit.kind != FitKind::None) say_advice(plan, report);
        if (s.now_offset == s.now_offset) {
            const Decimal sigma(2 * s.now_sigma, 1, point);
            if (s.now_offset < 0) report.say<STATUS_AHEAD_NOW>(Decimal(-s.now_offset, 1, point), sigma);
            else report.say<STATUS_BEHIND_NOW>(Decimal(s.now_offset, 1, point), sigma);
        }
    }
    if (s.measured_known) report.say<STATUS_MEASURED>(Decimal(s.measured, 1, point));
    if (s.rtc.device == nullptr) report.say<STATUS_NO_RTC>();
    else if (s.rtc.adjtime_error != 0) report.say<STATUS_RTC_ADJTIME>(s.rtc.device, V::error(s.rtc.adjtime_error));
    else if (s.rtc.local) report.say<STATUS_RTC_LOCAL>(s.rtc.device);
    else report.say<STATUS_RTC_UTC>(s.rtc.device);
    if (s.ntp) report.say<STATUS_NTP>();
    else report.say<STATUS_NO_NTP>();
}

void say_baseline(std::string_view directory, Diagnostics& diagnostics) {
    const char* name = file_row(FileId::State).name;
    if (directory.empty()) return diagnostics.line<DIAG_BASELINE_RECORDED>(name);
    char path[4096 + 64];
    std::size_t n = 0;
    for (const char c : directory)
        if (n < 4096) path[n++] = c;
    if (path[n - 1] != '/') path[n++] = '/';
    for (const char* c = name; *c != '\0'; ++c) path[n++] = *c;
    diagnostics.line<DIAG_BASELINE_RECORDED>(std::string_view(path, n));
}

}  // namespace tickwise
