// The executor: what each plan does to the machine, in order, and what
// happened, said through report/lines.

#include "core/executor.h"

#include "core/clock_step.h"
#include "report/lines.h"

namespace tickwise {

namespace {

// Puts back, newest first, the first `changed` files the plan changed: each
// as it was read, or removed where there was none; a file the run did not
// read stays as it is. Returns what putting back the state file met.
SaveResult put_back(const FileChanges& changes, const Files& was_read, Effects& effects, std::size_t changed) {
    SaveResult state;
    for (std::size_t i = changed; i-- > 0;) {
        const FileChange& c = changes.change[i];
        const FileContent& was = was_read[static_cast<std::size_t>(c.id)];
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
// `file` (null for the clock) is the one the failure names.
void undo(const FileChanges& changes, const Files& was, Effects& effects, Diagnostics& diagnostics, std::size_t changed, DiagnosticKey what,
          int error, const char* file = nullptr) {
    using V = Diagnostics::Value;
    const SaveResult state = put_back(changes, was, effects, changed);
    const V failed = file != nullptr ? V(what, file) : V(what);
    if (state.error != 0 && state.replaced)
        return diagnostics.line<DIAG_RESTORED_NOT_FLUSHED>(failed, V::error(error), V::error(state.error));
    if (state.error != 0) return diagnostics.line<DIAG_CANNOT_RESTORE>(failed, V::error(error), V::error(state.error));
    if (file != nullptr) return diagnostics.file_error(what, file, error);
    diagnostics.error_of(what, error);
}

// Makes the plan's file changes in order; false when one failed, after every
// file already changed (and the failed one, when it took its place) went back.
bool change_files(const FileChanges& changes, const Files& was, Effects& effects, Diagnostics& diagnostics) {
    for (std::size_t i = 0; i < changes.count; ++i) {
        const FileChange& c = changes.change[i];
        SaveResult done;
        if (c.remove) done.error = effects.remove_file(c.id, false);
        else done = effects.replace_file(c.id, c.bytes.data(), c.size);
        if (done.error == 0) continue;
        undo(changes, was, effects, diagnostics, done.replaced ? i + 1 : i, c.failed, done.error, file_row(c.id).name);
        return false;
    }
    return true;
}

void step(const Plan& plan, const FileChanges& changes, const Files& was, Effects& effects, Report& report, Diagnostics& diagnostics, Executed& done) {
    if (plan.ntp_warning) diagnostics.line<DIAG_NTP_WARNING>();

    // From here to the exit the saves, the step and the hardware clock are one:
    // a shutdown's SIGTERM waits for them (about a second at most).
    effects.hold_signals();
    // Saved before the step: a run that dies in between loses the step, never repeats it.
    if (!change_files(changes, was, effects, diagnostics)) {
        done.status = EXIT_FAILED;
        return;
    }
    report.line_break();

    const Failure<StepFailure> stepped = step_and_report(effects, report, plan.seconds);
    if (stepped.error != 0) {
        // Every file goes back, so the delay and the latest reading stay owed.
        done.status = EXIT_FAILED;
        return undo(changes, was, effects, diagnostics, changes.count,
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

// --set: the files saved, then the clock set by the reading's offset, and
// the RTC after it; when the clock refuses, every file goes back.
void set_clock(const Plan& plan, const FileChanges& changes, const Files& was, Effects& effects, Report& report,
               Diagnostics& diagnostics, Executed& done) {
    if (plan.ntp_warning) diagnostics.line<DIAG_NTP_WARNING>();
    effects.hold_signals();
    if (!change_files(changes, was, effects, diagnostics)) {
        done.status = EXIT_FAILED;
        return;
    }
    if (const int error = effects.set_clock_by(*plan.set_by); error != 0) {
        done.status = EXIT_FAILED;
        return undo(changes, was, effects, diagnostics, changes.count, DIAG_CANNOT_SET_CLOCK, error);
    }
    done.saved = true;
    done.set = true;
    say_readings(plan, report);
    say_set(plan, report);
    // The whole seconds nearest the set, for the dry run's planned time.
    const std::int64_t by = *plan.set_by;
    const std::int64_t half = by < 0 ? -NANOS_PER_SECOND / 2 : NANOS_PER_SECOND / 2;
    done.hardware_clock = effects.set_hardware_clock((by + half) / NANOS_PER_SECOND);
    if (done.hardware_clock.status != HardwareClockStatus::Failed) return;
    say_hardware_clock(done.hardware_clock, diagnostics);
    done.status = EXIT_FAILED;
}

}  // namespace

Executed execute(const Plan& plan, const Files& was, Effects& effects, Report& report, Diagnostics& diagnostics) {
    Executed done;
    const FileChanges changes = file_changes(plan);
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
        say_refusal(plan.refusal, diagnostics);
        done.status = EXIT_FAILED;
        if (plan.refusal.usage) {
            diagnostics.try_help();
            done.status = EXIT_USAGE;
        }
        return done;
    case Plan::Step:
        report.measurement(plan.measurement);
        report.total(plan.total);
        say_auto_rates(plan, diagnostics);
        step(plan, changes, was, effects, report, diagnostics, done);
        say_reading_due(plan, diagnostics);
        return done;
    case Plan::Report:
        // Awaiting a rate, auto says why instead of what nothing was owed.
        if (plan.automatic.awaiting != Plan::Automatic::NotAwaiting) {
            say_awaiting(plan, diagnostics);
            break;
        }
        report.measurement(plan.measurement);
        report.total(plan.total);
        say_reading_due(plan, diagnostics);
        break;
    case Plan::Record:
        say_damage(plan.damage, diagnostics);
        say_awaiting(plan, diagnostics);
        break;
    case Plan::Status: say_status(plan, report); return done;
    case Plan::Reading:
        if (plan.set_by) {
            set_clock(plan, changes, was, effects, report, diagnostics, done);
            return done;
        }
        break;
    case Plan::ForgetReading:
    case Plan::ListReadings:
    case Plan::ForgetReadings:
        if (plan.kind == Plan::ForgetReadings && !plan.readings_exist) diagnostics.line<DIAG_NO_READINGS_TO_FORGET>();
        break;
    }
    if (!change_files(changes, was, effects, diagnostics)) {
        done.status = EXIT_FAILED;
        return done;
    }
    done.saved = changes.count > 0;
    if (plan.kind == Plan::Reading || plan.kind == Plan::ListReadings) say_readings(plan, report);
    // Wherever the boot id is read every run leaves the side file and the RTC where the clock stands.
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
