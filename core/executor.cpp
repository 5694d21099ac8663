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
    case Refusal::FileUnreadable: return diagnostics.error_of(file_row(r.file).cannot_read, r.error);
    case Refusal::FileRefused:
        if (r.refused == FileRefusal::SymbolicLink) return diagnostics.line<DIAG_REFUSED_SYMLINK>(file_row(r.file).name);
        if (r.refused == FileRefusal::HardLinks) return diagnostics.line<DIAG_REFUSED_HARD_LINKS>(file_row(r.file).name);
        return diagnostics.line<DIAG_REFUSED_NOT_REGULAR>(file_row(r.file).name);
    case Refusal::RecordAhead: return diagnostics.line<DIAG_RECORD_AHEAD>(then, now);
    case Refusal::RecordTooOld: return diagnostics.line<DIAG_RECORD_TOO_OLD>(then, now);
    case Refusal::StepOverADay:
        return diagnostics.line<DIAG_STEP_OVER_A_DAY>(V::number(r.seconds), V::number(r.elapsed),
                                                      rate_text(r.rate, per_day));
    case Refusal::NotATime: return diagnostics.line<DIAG_NOT_A_TIME>(V::echo(r.text));
    case Refusal::NoSuchTime: return diagnostics.line<DIAG_NO_SUCH_TIME>(V::echo(r.text));
    case Refusal::NotSeconds: return diagnostics.line<DIAG_NOT_SECONDS>(V::echo(r.text));
    case Refusal::OffsetOverADay: return diagnostics.line<DIAG_OFFSET_OVER_A_DAY>(V::number(static_cast<std::int64_t>(r.offset)));
    case Refusal::MissesByAnHour: return diagnostics.line<DIAG_READING_MISSES>(V::number(static_cast<std::int64_t>(r.offset)));
    case Refusal::ReadingsDamaged: return diagnostics.line<DIAG_DAMAGED_READINGS>();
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

// Puts back, newest first, the first `changed` files the plan changed: each
// as it was read, or removed where there was none; a file the run did not
// read stays as it is. Returns what putting back the state file met.
SaveResult put_back(const Plan& plan, Effects& effects, std::size_t changed) {
    SaveResult state;
    for (std::size_t i = changed; i-- > 0;) {
        const FileChange& c = plan.changes[i];
        const FileContent& was = plan.was[static_cast<std::size_t>(c.id)];
        if (!was.read) continue;
        SaveResult back;
        if (was.status == FileStatus::Ok) back = effects.replace_file(c.id, was.bytes.data(), was.size);
        else back.error = effects.remove_file(c.id, false);
        if (c.id == FileId::State) state = back;
    }
    return state;
}

// `what` failed with `error` after the first `changed` files were changed:
// they go back, and the line says what is on disk.
void undo(const Plan& plan, Effects& effects, Diagnostics& diagnostics, std::size_t changed, DiagnosticKey what,
          int error) {
    using V = Diagnostics::Value;
    const SaveResult state = put_back(plan, effects, changed);
    if (state.error != 0 && state.replaced)
        return diagnostics.line<DIAG_RESTORED_NOT_FLUSHED>(what, V::error(error), V::error(state.error));
    if (state.error != 0) return diagnostics.line<DIAG_CANNOT_RESTORE>(what, V::error(error), V::error(state.error));
    diagnostics.error_of(what, error);
}

// Makes the plan's file changes in order; false when one failed, after every
// file already changed (and the failed one, when it took its place) went back.
bool change_files(const Plan& plan, Effects& effects, Diagnostics& diagnostics) {
    for (std::size_t i = 0; i < plan.change_count; ++i) {
        const FileChange& c = plan.changes[i];
        SaveResult done;
        if (c.remove) done.error = effects.remove_file(c.id, false);
        else done = effects.replace_file(c.id, c.bytes.data(), c.size);
        if (done.error == 0) continue;
        undo(plan, effects, diagnostics, done.replaced ? i + 1 : i, c.failed, done.error);
        return false;
    }
    return true;
}

void step(const Plan& plan, Effects& effects, Report& report, Diagnostics& diagnostics, Executed& done) {
    if (plan.ntp_warning) diagnostics.line<DIAG_NTP_WARNING>();

    // From here to the exit the saves, the step and the hardware clock are one:
    // a shutdown's SIGTERM waits for them (about a second at most).
    effects.hold_signals();
    // Saved before the step: a run that dies in between loses the step, never repeats it.
    if (!change_files(plan, effects, diagnostics)) {
        done.status = EXIT_FAILED;
        return;
    }
    report.line_break();

    const Failure<StepFailure> stepped = step_and_report(effects, report, plan.seconds);
    if (stepped.error != 0) {
        // Every file goes back, so the delay and the latest reading stay owed.
        done.status = EXIT_FAILED;
        return undo(plan, effects, diagnostics, plan.change_count,
                    stepped.what == StepFailure::Read ? DIAG_CANNOT_READ_CLOCK : DIAG_CANNOT_SET_CLOCK, stepped.error);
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
    for (const FileRow& row : FILES) {
        if (const int error = effects.remove_file(row.id, true); error != 0) {
            diagnostics.line<DIAG_CANNOT_REMOVE_LEFTOVER>(row.new_name, Diagnostics::Value::error(error));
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
    case Plan::Step:
        report.measurement(plan.measurement);
        report.total(plan.total);
        step(plan, effects, report, diagnostics, done);
        return done;
    case Plan::Report:
        report.measurement(plan.measurement);
        report.total(plan.total);
        break;
    case Plan::Record: say_damage(plan.damage, diagnostics); break;
    case Plan::Reading:
    case Plan::ListReadings:
    case Plan::ForgetReadings:
        if (plan.kind == Plan::ForgetReadings && !plan.readings_exist) diagnostics.line<DIAG_NO_READINGS_TO_FORGET>();
        break;
    }
    if (!change_files(plan, effects, diagnostics)) {
        done.status = EXIT_FAILED;
        return done;
    }
    done.saved = plan.change_count > 0;
    if (plan.kind == Plan::Reading) say_readings(plan, report, true);
    if (plan.kind == Plan::ListReadings) say_readings(plan, report, false);
    // With two rates every run leaves the side file and the RTC where the clock stands.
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
