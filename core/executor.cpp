// The executor: what each plan does to the machine, in order, and the line
// each failure gets.

#include "core/executor.h"

#include <cstdio>

#include "core/clock_step.h"
#include "core/reading_text.h"

namespace tickwise {

namespace {

// A rate as a person writes it: 10, 10.4, -3.25.
std::string_view rate_text(float rate, char (&out)[FIXED6_MAX]) {
    std::size_t n = format_fixed6(rate, out);
    while (out[n - 1] == '0') --n;
    if (out[n - 1] == '.') --n;
    return {out, n};
}

void say(const Refusal& r, Diagnostics& diagnostics) {
    char then_text[DATE_MAX], now_text[DATE_MAX], per_day[FIXED6_MAX];
    const std::string_view then{then_text, date_text(r.record, then_text)};
    const std::string_view now{now_text, date_text(r.now, now_text)};
    using V = Diagnostics::Value;
    switch (r.kind) {
    case Refusal::DirectoryRemoved: return diagnostics.error<DIAG_DIRECTORY_REMOVED>(r.error);
    case Refusal::ClockUnreadable: return diagnostics.error<DIAG_CANNOT_READ_CLOCK>(r.error);
    case Refusal::StateUnreadable: return diagnostics.error<DIAG_CANNOT_READ_STATE>(r.error);
    case Refusal::StateRefused:
        if (r.fault == StateFault::SymbolicLink) return diagnostics.line<DIAG_REFUSED_SYMLINK>();
        if (r.fault == StateFault::HardLinks) return diagnostics.line<DIAG_REFUSED_HARD_LINKS>();
        return diagnostics.line<DIAG_REFUSED_NOT_REGULAR>();
    case Refusal::RecordAhead: return diagnostics.line<DIAG_RECORD_AHEAD>(then, now);
    case Refusal::RecordTooOld: return diagnostics.line<DIAG_RECORD_TOO_OLD>(then, now);
    case Refusal::StepOverADay:
        return diagnostics.line<DIAG_STEP_OVER_A_DAY>(V::number(r.seconds), V::number(r.elapsed),
                                                      rate_text(r.rate, per_day));
    case Refusal::ClocksRefused: return diagnostics.line<DIAG_REFUSED_CLOCKS>();
    case Refusal::ClocksUnreadable: return diagnostics.error<DIAG_CANNOT_READ_CLOCKS>(r.error);
    case Refusal::NotATime: return diagnostics.line<DIAG_NOT_A_TIME>(V::echo(r.text));
    case Refusal::NoSuchTime: return diagnostics.line<DIAG_NO_SUCH_TIME>(V::echo(r.text));
    case Refusal::NotSeconds: return diagnostics.line<DIAG_NOT_SECONDS>(V::echo(r.text));
    case Refusal::OffsetOverADay: {
        // Never cast: --behind may give up to 1e308.
        char seconds[32];
        if (format_beyond(r.offset, 86400.0, diagnostics.catalog().decimal_point, seconds, sizeof seconds) == 0)
            return diagnostics.line<DIAG_OFFSET_FAR_OVER_A_DAY>();
        return diagnostics.line<DIAG_OFFSET_OVER_A_DAY>(seconds);
    }
    case Refusal::MissesByAnHour: return diagnostics.line<DIAG_READING_MISSES>(V::number(static_cast<std::int64_t>(r.offset)));
    case Refusal::ReadingsRefused: return diagnostics.line<DIAG_REFUSED_READINGS>();
    case Refusal::ReadingsDamaged: return diagnostics.line<DIAG_DAMAGED_READINGS>();
    case Refusal::ReadingsUnreadable: return diagnostics.error<DIAG_CANNOT_READ_READINGS>(r.error);
    }
}

void say_damage(StateFault fault, Diagnostics& diagnostics) {
    switch (fault) {
    case StateFault::Short: return diagnostics.line<DIAG_DAMAGED_SHORT>();
    case StateFault::NanCarry: return diagnostics.line<DIAG_DAMAGED_NAN_CARRY>();
    case StateFault::NegativeCarry: return diagnostics.line<DIAG_DAMAGED_NEGATIVE_CARRY>();
    case StateFault::InfiniteCarry: return diagnostics.line<DIAG_DAMAGED_INFINITE_CARRY>();
    case StateFault::CarryOverASecond: return diagnostics.line<DIAG_DAMAGED_CARRY_OVER_A_SECOND>();
    case StateFault::None:
    case StateFault::SymbolicLink:
    case StateFault::NotRegular:
    case StateFault::HardLinks: return;
    }
}

// Numbers as the edition writes them: "10.57", "10,57".
struct Decimal {
    char text[40];
    // A value that rounds to zero is written "0.00", not "-0.00".
    Decimal(double value, int decimals, char point) {
        double half = 0.5;
        for (int i = 0; i < decimals; ++i) half /= 10;
        format_decimal(value > -half && value < half ? 0.0 : value, decimals, point, text, sizeof text);
    }
    operator std::string_view() const { return text; }
};

// What the readings give: the latest one, the rate, and what to do with it.
void say_readings(const Plan& plan, Report& report, bool latest_only) {
    const ReadingsView& v = plan.view;
    const ReadingsRecord& r = *plan.readings;
    const char point = report.catalog().decimal_point;
    using V = Diagnostics::Value;
    const RateFit& fit = v.fit;
    if (r.count == 0) return report.say<READING_NONE>();
    for (std::size_t i = latest_only ? r.count - 1 : 0; i < r.count; ++i) {
        const KeptReading& k = r.readings[i];
        const V number = V::number(static_cast<std::int64_t>(i + 1));
        if (latest_only) {
            if (k.offset >= 0) report.say<READING_BEHIND>(number, Decimal(k.offset, 1, point), Decimal(k.sigma, 1, point));
            else report.say<READING_AHEAD>(number, Decimal(-k.offset, 1, point), Decimal(k.sigma, 1, point));
            if (i == 0) break;
            const KeptReading& p = r.readings[i - 1];
            report.say<READING_SINCE>(V::number(static_cast<std::int64_t>(i)),
                                      Decimal(static_cast<double>(k.clock - p.clock) / 86400e9, 1, point),
                                      Decimal(k.offset - p.offset + static_cast<double>(k.stepped - p.stepped), 1, point),
                                      Decimal(static_cast<double>(k.stepped - p.stepped), 1, point));
            break;
        }
        char when[DATE_MAX];
        const std::string_view date{when, date_text(k.clock / 1'000'000'000, when)};
        const double residual = fit.residual[i];
        if (residual == residual)
            report.say<READING_LISTED>(number, date, Decimal(k.offset, 1, point), Decimal(k.sigma, 1, point),
                                       Decimal(residual, 2, point));
        else
            report.say<READING_LISTED_ALONE>(number, date, Decimal(k.offset, 1, point), Decimal(k.sigma, 1, point));
    }
    if (v.left_out > 0) report.say<READING_LEFT_OUT>(V::number(static_cast<std::int64_t>(v.left_out + 1)));
    char when[DATE_MAX];
    const std::string_view again{when, date_text(v.read_again, when)};
    if (fit.kind == FitKind::None) {
        if (fit.why == FitWhy::TooUncertain)
            return report.say<READING_TOO_UNCERTAIN>(Decimal(fit.rate, 2, point), Decimal(2 * fit.rate_sigma, 2, point),
                                                     again);
        return report.say<READING_READ_AGAIN>(again);
    }
    // The interval printed is two standard deviations.
    if (fit.kind == FitKind::Two) {
        report.say<READING_RATES>(Decimal(fit.rate, 2, point), Decimal(2 * fit.rate_sigma, 2, point),
                                  Decimal(fit.off_rate, 2, point), Decimal(2 * fit.off_rate_sigma, 2, point));
    } else {
        report.say<READING_RATE>(Decimal(fit.rate, 2, point), Decimal(2 * fit.rate_sigma, 2, point));
        if (v.off_share > 0.05) report.say<READING_ONE_RATE_WHY>();
    }
    if (fit.rate <= 0.0) return report.say<READING_NO_TIMER_GAINS>(Decimal(fit.rate, 2, point));
    if (fit.rate >= 1000.0) return report.say<READING_NO_TIMER_FAST>(Decimal(fit.rate, 2, point));
    // The instance with a point, as a unit's name is written in either edition.
    char unit[128];
    const Decimal rate(fit.rate, 2, '.');
    if (fit.kind == FitKind::Two) {
        const Decimal off(fit.off_rate, 2, '.');
        std::snprintf(unit, sizeof unit, "%.*s%s:%s.timer", static_cast<int>(report.catalog().timer.size()),
                      report.catalog().timer.data(), rate.text, off.text);
    } else {
        std::snprintf(unit, sizeof unit, "%.*s%s.timer", static_cast<int>(report.catalog().timer.size()),
                      report.catalog().timer.data(), rate.text);
    }
    // systemd reads '-' in an instance as '/': a gaining hardware clock's
    // minus is written escaped, and the name quoted for the shell.
    char escaped[160];
    std::size_t n = 0;
    bool minus = false;
    const std::size_t instance = report.catalog().timer.size();
    for (const char* p = unit; *p != '\0' && n + 6 < sizeof escaped; ++p) {
        if (*p != '-' || p < unit + instance) {
            escaped[n++] = *p;
            continue;
        }
        minus = true;
        for (const char c : std::string_view("\\x2d")) escaped[n++] = c;
    }
    escaped[n] = '\0';
    char quoted[sizeof escaped + 2];
    std::snprintf(quoted, sizeof quoted, minus ? "'%s'" : "%s", escaped);
    const std::string_view now{plan.timer.data()};
    if (!now.empty() && now != std::string_view(escaped)) return report.say<READING_SWITCH_TIMER>(now, std::string_view(quoted));
    report.say<READING_ENABLE_TIMER>(std::string_view(quoted));
}

void say_note(const Plan& plan, Diagnostics& diagnostics) {
    if (plan.readings_unusable) diagnostics.line<DIAG_READINGS_NOT_COUNTED>();
    switch (plan.note) {
    case Plan::NoNote: return;
    case Plan::ClocksMissing: return diagnostics.line<DIAG_CLOCKS_ONE_RATE>(DIAG_CLOCKS_MISSING);
    case Plan::ClocksDamaged: return diagnostics.line<DIAG_CLOCKS_ONE_RATE>(DIAG_CLOCKS_DAMAGED);
    case Plan::ClocksMismatched: return diagnostics.line<DIAG_CLOCKS_ONE_RATE>(DIAG_CLOCKS_MISMATCHED);
    case Plan::NoBootId: return diagnostics.line<DIAG_NO_BOOT_ID>(Diagnostics::Value::error(plan.note_error));
    }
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

// The clock did not take the step: the old record goes back, when the new
// one took its place, so the delay stays owed. Says what is on disk.
template <DiagnosticKey WHAT>
void undo(Effects& effects, Diagnostics& diagnostics, int error, const StateRecord* old_record) {
    using V = Diagnostics::Value;
    if (old_record != nullptr) {
        const SaveResult restored = effects.save_state(*old_record);
        if (restored.error != 0 && restored.replaced)
            return diagnostics.line<DIAG_RESTORED_NOT_FLUSHED>(WHAT, V::error(error), V::error(restored.error));
        if (restored.error != 0)
            return diagnostics.line<DIAG_CANNOT_RESTORE>(WHAT, V::error(error), V::error(restored.error));
    }
    diagnostics.error<WHAT>(error);
}

void step(const Plan& plan, Effects& effects, Report& report, Diagnostics& diagnostics, Executed& done) {
    if (plan.ntp_warning) diagnostics.line<DIAG_NTP_WARNING>();

    // From here to the exit the save, the step and the hardware clock are one:
    // a shutdown's SIGTERM waits for them (about a second at most).
    effects.hold_signals();
    // Saved before the step: a run that dies in between loses the step, never repeats it.
    const SaveResult saved = effects.save_state(plan.record);
    if (saved.error != 0) {
        done.status = EXIT_FAILED;
        return undo<DIAG_CANNOT_SAVE_STATE>(effects, diagnostics, saved.error, saved.replaced ? &plan.old_record : nullptr);
    }
    if (plan.clocks) {
        if (const SaveResult side = effects.save_clocks(*plan.clocks); side.error != 0) {
            done.status = EXIT_FAILED;
            return undo<DIAG_CANNOT_SAVE_CLOCKS>(effects, diagnostics, side.error, &plan.old_record);
        }
    }
    if (plan.readings) {
        if (const SaveResult kept = effects.save_readings(*plan.readings); kept.error != 0) {
            done.status = EXIT_FAILED;
            return undo<DIAG_CANNOT_SAVE_READINGS>(effects, diagnostics, kept.error, &plan.old_record);
        }
    }
    report.line_break();

    const Failure<StepFailure> stepped = step_and_report(effects, report, plan.seconds);
    if (stepped.error != 0) {
        done.status = EXIT_FAILED;
        // The readings' total of steps goes back too, and the reading stays
        // owed; should that fail, a fit counts this step once too often.
        if (plan.readings) {
            ReadingsRecord back = *plan.readings;
            back.stepped -= plan.seconds;
            if (plan.reading_owed) back.readings[back.count - 1].applied = false;
            effects.save_readings(back);
        }
        if (stepped.what == StepFailure::Read)
            return undo<DIAG_CANNOT_READ_CLOCK>(effects, diagnostics, stepped.error, &plan.old_record);
        return undo<DIAG_CANNOT_SET_CLOCK>(effects, diagnostics, stepped.error, &plan.old_record);
    }
    done.saved = true;
    done.stepped = plan.seconds;

    // The kernel sets its clock from the hardware clock at boot. A failure
    // here keeps the step and the record, which are right.
    done.hardware_clock = effects.set_hardware_clock(plan.seconds);
    if (done.hardware_clock.status != HardwareClockStatus::Failed) return;
    say_hardware_clock(done.hardware_clock, diagnostics);
    done.status = EXIT_FAILED;
}

}  // namespace

Executed execute(const Plan& plan, Effects& effects, Report& report, Diagnostics& diagnostics) {
    Executed done;
    for (const char* leftover : {NEW_STATE_FILE, NEW_CLOCKS_FILE, NEW_READINGS_FILE}) {
        if (const int error = effects.remove_leftover(leftover); error != 0) {
            diagnostics.line<DIAG_CANNOT_REMOVE_LEFTOVER>(leftover, Diagnostics::Value::error(error));
            done.status = EXIT_FAILED;
            return done;
        }
    }
    say_note(plan, diagnostics);
    switch (plan.kind) {
    case Plan::Refuse:
        say(plan.refusal, diagnostics);
        done.status = EXIT_FAILED;
        if (plan.refusal.kind == Refusal::NotATime || plan.refusal.kind == Refusal::NoSuchTime ||
            plan.refusal.kind == Refusal::NotSeconds) {
            diagnostics.try_help();
            done.status = EXIT_USAGE;
        }
        return done;
    case Plan::Reading:
        if (const SaveResult kept = effects.save_readings(*plan.readings); kept.error != 0) {
            diagnostics.error<DIAG_CANNOT_SAVE_READINGS>(kept.error);
            done.status = EXIT_FAILED;
            return done;
        }
        done.saved = true;
        say_readings(plan, report, true);
        return done;
    case Plan::ListReadings:
        say_readings(plan, report, false);
        return done;
    case Plan::ForgetReadings:
        if (!plan.readings_exist) {
            diagnostics.line<DIAG_NO_READINGS_TO_FORGET>();
        } else if (const int error = effects.remove_readings(); error != 0) {
            diagnostics.error<DIAG_CANNOT_REMOVE_READINGS>(error);
            done.status = EXIT_FAILED;
        } else {
            done.saved = true;
        }
        return done;
    case Plan::Record:
        say_damage(plan.damage, diagnostics);
        if (const SaveResult saved = effects.save_state(plan.record); saved.error != 0) {
            diagnostics.error<DIAG_CANNOT_RECORD_STATE>(saved.error);
            done.status = EXIT_FAILED;
            return done;
        }
        done.saved = true;
        break;
    case Plan::Report:
        report.measurement(plan.measurement);
        report.total(plan.total);
        break;
    case Plan::Step:
        report.measurement(plan.measurement);
        report.total(plan.total);
        step(plan, effects, report, diagnostics, done);
        return done;
    }
    // With two rates every run leaves the side file and the RTC where the clock stands.
    if (plan.clocks) {
        if (const SaveResult side = effects.save_clocks(*plan.clocks); side.error != 0) {
            diagnostics.error<DIAG_CANNOT_SAVE_CLOCKS>(side.error);
            done.status = EXIT_FAILED;
            return done;
        }
    }
    if (plan.readings) {
        if (const SaveResult kept = effects.save_readings(*plan.readings); kept.error != 0) {
            diagnostics.error<DIAG_CANNOT_SAVE_READINGS>(kept.error);
            done.status = EXIT_FAILED;
            return done;
        }
    }
    if (plan.set_rtc) {
        done.hardware_clock = effects.set_hardware_clock(0);
        if (done.hardware_clock.status == HardwareClockStatus::Failed) {
            say_hardware_clock(done.hardware_clock, diagnostics);
            done.status = EXIT_FAILED;
        }
    }
    return done;
}

}  // namespace tickwise
