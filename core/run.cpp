// The run sequence. Only this file decides what a failure means, and only
// run() writes: the report first, then the diagnostics.

#include "core/run.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/clock_step.h"
#include "core/correction.h"
#include "core/hardware_clock.h"
#include "platform/io.h"

namespace tickwise {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr int LOCK_WAIT_TRIES = 100;
constexpr long LOCK_WAIT_STEP_NS = 100'000'000;  // 100 tries of 0.1 s: 10 s

std::int32_t low_32_bits(std::int64_t time) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(time));
}

// The clock did not take the step: the old record goes back, when the new
// one took its place, so the delay stays owed.
int undo(Effects& effects, Diagnostics& diagnostics, DiagnosticKey what, int error,
         const StateRecord* old_state) {
    if (old_state != nullptr) {
        const SaveResult restored = effects.save_state(*old_state);
        if (restored.error != 0) {
            diagnostics.line(DIAG_CANNOT_RESTORE,
                             {what, Diagnostics::Value::error(error), Diagnostics::Value::error(restored.error)});
            return EXIT_FAILED;
        }
    }
    diagnostics.error(what, error);
    return EXIT_FAILED;
}

// Another run, or anyone who can read the directory, may hold the lock: wait
// for it a while, never for ever.
int lock_directory(int dir_fd) {
    // Counted, not timed: a faked clock may stand still.
    for (int tries = 0; tries < LOCK_WAIT_TRIES; ++tries) {
        if (flock(dir_fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return errno;
        timespec pause{0, LOCK_WAIT_STEP_NS};
        nanosleep(&pause, nullptr);
    }
    return EWOULDBLOCK;
}

// The line for a state file refused or found damaged.
DiagnosticKey fault_line(StateFault fault) {
    switch (fault) {
    case StateFault::SymbolicLink: return DIAG_REFUSED_SYMLINK;
    case StateFault::NotRegular: return DIAG_REFUSED_NOT_REGULAR;
    case StateFault::HardLinks: return DIAG_REFUSED_HARD_LINKS;
    case StateFault::InfiniteCarry: return DIAG_DAMAGED_INFINITE_CARRY;
    case StateFault::HugeCarry: return DIAG_DAMAGED_HUGE_CARRY;
    case StateFault::Short:
    case StateFault::None: break;
    }
    return DIAG_DAMAGED_SHORT;
}

}  // namespace

int run_in(int dir_fd, const char* rate_arg, Effects& effects, Report& report, Diagnostics& diagnostics) {
    struct stat dir;
    if (fstat(dir_fd, &dir) == 0 && dir.st_nlink == 0) {
        diagnostics.error(DIAG_DIRECTORY_REMOVED, ENOENT);
        return EXIT_FAILED;
    }
    if (const int error = effects.remove_leftover(); error != 0) {
        diagnostics.error(DIAG_CANNOT_REMOVE_LEFTOVER, error);
        return EXIT_FAILED;
    }
    std::int64_t now = 0;
    if (const int error = effects.present_time(now); error != 0) {
        diagnostics.error(DIAG_CANNOT_READ_CLOCK, error);
        return EXIT_FAILED;
    }

    // Without a rate the state is not read: the run records, as asked.
    LoadResult loaded;
    loaded.status = LoadStatus::Missing;
    if (rate_arg != nullptr) loaded = load_state(dir_fd);
    if (loaded.status == LoadStatus::Ok) {
        if (const StateFault damage = carry_damage(loaded.state.carry); damage != StateFault::None) {
            loaded.status = LoadStatus::Damaged;
            loaded.fault = damage;
        }
    }
    switch (loaded.status) {
    case LoadStatus::Ok: return correct(parse_rate(rate_arg), now, loaded.state, effects, report, diagnostics);
    case LoadStatus::Failed: diagnostics.error(DIAG_CANNOT_READ_STATE, loaded.error); return EXIT_FAILED;
    case LoadStatus::Refused:
        diagnostics.line(fault_line(loaded.fault));
        return EXIT_FAILED;
    case LoadStatus::Damaged:
        diagnostics.line(fault_line(loaded.fault));
        break;
    case LoadStatus::Missing: break;
    }
    const SaveResult saved = effects.save_state({low_32_bits(now), 0.0f});
    if (saved.error == 0) return EXIT_OK;
    diagnostics.error(DIAG_CANNOT_RECORD_STATE, saved.error);
    return EXIT_FAILED;
}

std::int32_t parse_rate(const char* text) {
    const char* p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if ((*p == '+' || *p == '-') && is_digit(p[1])) negative = *p++ == '-';
    std::uint32_t value = 0;
    for (; is_digit(*p); ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

int correct(std::int32_t rate, std::int64_t now, const StateRecord& state, Effects& effects,
            Report& report, Diagnostics& diagnostics) {
    const std::int32_t now32 = low_32_bits(now);
    const Correction c = compute_correction(rate, now32, state);
    report.measurement({full_last_update(now, state.last_update), now, c.elapsed, c.accrued, c.carried_in});
    report.total(c.total);
    if (!c.due) return EXIT_OK;

    // Refused before anything is recorded, so the delay stays owed.
    if (c.total >= MAX_STEP) {
        diagnostics.error(DIAG_CANNOT_STEP, EOVERFLOW);
        return EXIT_FAILED;
    }
    if (effects.clock_synchronised())
        diagnostics.line(DIAG_NTP_WARNING);

    // Saved before the step: a run that dies in between loses the step, never repeats it.
    const SaveResult saved = effects.save_state({now32, c.carry_out});
    if (saved.error != 0)
        return undo(effects, diagnostics, DIAG_CANNOT_SAVE_STATE, saved.error, saved.replaced ? &state : nullptr);
    report.line_break();

    const StepResult step = step_clock(effects, report, c.step);
    if (step.failure != StepFailure::None)
        return undo(effects, diagnostics, step.failure == StepFailure::Read ? DIAG_CANNOT_READ_CLOCK : DIAG_CANNOT_SET_CLOCK,
                    step.error, &state);

    // The kernel sets its clock from the hardware clock at boot. A failure
    // here keeps the step and the record, which are right.
    const HardwareClockResult hw = effects.set_hardware_clock(c.step);
    if (hw.status != HardwareClockStatus::Failed) return EXIT_OK;
    const std::string_view device = hw.device != nullptr ? hw.device : "";
    const Diagnostics::Value why = Diagnostics::Value::error(hw.error);
    switch (hw.failed) {
    case HardwareClockStep::Open: diagnostics.line(DIAG_CANNOT_OPEN_RTC, {device, why}); break;
    case HardwareClockStep::Adjtime: diagnostics.line(DIAG_CANNOT_READ_ADJTIME, {why}); break;
    case HardwareClockStep::Clock: diagnostics.line(DIAG_CANNOT_READ_CLOCK_FOR_RTC, {why}); break;
    case HardwareClockStep::Set:
    case HardwareClockStep::None: diagnostics.line(DIAG_CANNOT_SET_RTC, {device, why}); break;
    }
    return EXIT_FAILED;
}

int run(int argc, char** argv, const MessageCatalog& catalog) {
    // Chosen once, from the environment: no locale is loaded.
    const Encoding encoding = choose_encoding(is_journal_stream(STDOUT_FILENO), std::getenv("LC_ALL"),
                                              std::getenv("LC_CTYPE"), std::getenv("LANG"));
    Report report(catalog, STDOUT_FILENO, encoding);
    Diagnostics diagnostics(catalog, encoding);
    int status = EXIT_OK;

    // Options are recognised only as the whole first argument; anything else
    // is read as the rate.
    const std::string_view first = argc > 1 ? argv[1] : "";
    const bool dry_run = first == "--dry-run";
    if (dry_run) {
        --argc;
        ++argv;
    }
    const char* rate_arg = argc > 1 ? argv[1] : nullptr;
    if (first == "--help") {
        report.put(catalog.usage);
    } else if (first == "--version") {
        report.put(catalog.program);
        report.put(" " TICKWISE_VERSION "\n");
    } else if (const int dir_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir_fd < 0) {
        diagnostics.error(DIAG_CANNOT_OPEN_DIRECTORY, errno);
        status = EXIT_FAILED;
    } else if (const int error = lock_directory(dir_fd); error == EWOULDBLOCK) {
        // Runs in one directory take turns: the lock is held until exit.
        diagnostics.line(DIAG_LOCK_HELD);
        status = EXIT_FAILED;
    } else if (error != 0) {
        diagnostics.error(DIAG_CANNOT_LOCK, error);
        status = EXIT_FAILED;
    } else {
        SystemEffects system(dir_fd);
        DryRunEffects dry(dir_fd, diagnostics);
        Effects& effects = dry_run ? static_cast<Effects&>(dry) : system;
        status = run_in(dir_fd, rate_arg, effects, report, diagnostics);
        effects.finish(status);
    }

    if (const int error = report.flush(); error != 0 && status == EXIT_OK) {
        diagnostics.error(DIAG_CANNOT_WRITE_REPORT, error);
        status = EXIT_FAILED;
    }
    diagnostics.flush(STDERR_FILENO);
    return status;
}

}  // namespace tickwise
