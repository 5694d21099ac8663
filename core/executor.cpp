// The executor: what each plan does to the machine, in order, and the line
// each failure gets.

#include "core/executor.h"

#include "core/clock_step.h"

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

void say_note(const Plan& plan, Diagnostics& diagnostics) {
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
    report.line_break();

    const Failure<StepFailure> stepped = step_and_report(effects, report, plan.seconds);
    if (stepped.error != 0) {
        done.status = EXIT_FAILED;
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
    if (const int error = effects.remove_leftover(); error != 0) {
        diagnostics.error<DIAG_CANNOT_REMOVE_LEFTOVER>(error);
        done.status = EXIT_FAILED;
        return done;
    }
    say_note(plan, diagnostics);
    switch (plan.kind) {
    case Plan::Refuse:
        say(plan.refusal, diagnostics);
        done.status = EXIT_FAILED;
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
