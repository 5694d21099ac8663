// The run sequence. Only this file decides what a failure means, and only
// run() writes: the report first, then the diagnostics.

#include "core/run.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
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

// Every midpoint between two floats has at most 150 decimals: past them a
// sticky 1 stands for the rest, and the rounding is still exact.
constexpr std::size_t FRACTION_DIGITS_KEPT = 160;

std::int32_t low_32_bits(std::int64_t time) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(time));
}

// A rate as a person writes it: 10, 10.4, -3.25.
std::string_view rate_text(float rate, char (&out)[FIXED6_MAX]) {
    std::size_t n = format_fixed6(rate, out);
    while (out[n - 1] == '0') --n;
    if (out[n - 1] == '.') --n;
    return {out, n};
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

// The line for a state file refused or found damaged.
DiagnosticKey fault_line(StateFault fault) {
    switch (fault) {
    case StateFault::SymbolicLink: return DIAG_REFUSED_SYMLINK;
    case StateFault::NotRegular: return DIAG_REFUSED_NOT_REGULAR;
    case StateFault::HardLinks: return DIAG_REFUSED_HARD_LINKS;
    case StateFault::NanCarry: return DIAG_DAMAGED_NAN_CARRY;
    case StateFault::NegativeCarry: return DIAG_DAMAGED_NEGATIVE_CARRY;
    case StateFault::InfiniteCarry: return DIAG_DAMAGED_INFINITE_CARRY;
    case StateFault::HugeCarry: return DIAG_DAMAGED_HUGE_CARRY;
    case StateFault::Short:
    case StateFault::None: break;
    }
    return DIAG_DAMAGED_SHORT;
}

}  // namespace

// Another run, or anyone who can read the directory, may hold the lock: wait
// for it a while, never for ever.
int lock_directory(int dir_fd, const LockWait& wait) {
    // Counted, not timed: a faked clock may stand still.
    for (int tries = 0; tries < wait.tries; ++tries) {
        if (flock(dir_fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return errno;
        wait.sleep(wait.pause);
    }
    return EWOULDBLOCK;
}

int run_in(int dir_fd, std::optional<float> rate, Effects& effects, Report& report, Diagnostics& diagnostics) {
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
    if (rate) loaded = load_state(dir_fd);
    if (loaded.status == LoadStatus::Ok) {
        if (const StateFault damage = carry_damage(loaded.state.carry); damage != StateFault::None) {
            loaded.status = LoadStatus::Damaged;
            loaded.fault = damage;
        }
    }
    switch (loaded.status) {
    case LoadStatus::Ok: return correct(*rate, now, loaded.state, effects, report, diagnostics);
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

Rate parse_rate(const char* text) {
    const char* p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if ((*p == '+' || *p == '-') && is_digit(p[1])) negative = *p++ == '-';
    while (*p == '0' && is_digit(p[1])) ++p;
    const char* whole = p;
    while (is_digit(*p)) ++p;
    const std::size_t whole_digits = static_cast<std::size_t>(p - whole);
    if (whole_digits == 0) return {};
    int integer = 0;
    if (whole_digits <= 5) std::from_chars(whole, p, integer);
    if (whole_digits > 5 || integer >= MAX_RATE) return {0.0f, false};

    // "-12345.", the kept fraction digits, the sticky digit and a NUL.
    char number[1 + 5 + 1 + FRACTION_DIGITS_KEPT + 1 + 1];
    std::size_t n = 0;
    if (negative) number[n++] = '-';
    std::memcpy(number + n, whole, whole_digits);
    n += whole_digits;
    if ((*p == '.' || *p == ',') && is_digit(p[1])) {
        number[n++] = '.';
        const char* fraction = ++p;
        while (is_digit(*p)) ++p;
        const std::size_t kept = std::min(static_cast<std::size_t>(p - fraction), FRACTION_DIGITS_KEPT);
        std::memcpy(number + n, fraction, kept);
        n += kept;
        if (std::any_of(fraction + kept, p, [](char c) { return c != '0'; })) number[n++] = '1';
    }
    number[n] = '\0';
    // The C library's strtof rounds exactly; the run sets no locale, so its
    // point is '.'. (The C++ library's float from_chars would bring its
    // locale and random-device code into the binary.)
    const float value = std::strtof(number, nullptr);
    return {value == 0.0f ? 0.0f : value, true};  // -0 is 0, as for a whole rate
}

Arguments parse_arguments(int argc, char** argv) {
    Arguments args;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--dry-run") {
            args.dry_run = true;
        } else if (options && arg.starts_with("--")) {
            if (args.action != Arguments::Run) continue;
            args.action = arg == "--help" ? Arguments::Help : arg == "--version" ? Arguments::Version : Arguments::Unknown;
            if (args.action == Arguments::Unknown) args.unknown = argv[i];
        } else if (args.rate == nullptr) {
            args.rate = argv[i];  // -10 is a rate, not an option
        }
    }
    return args;
}

int correct(float rate, std::int64_t now, const StateRecord& state, Effects& effects,
            Report& report, Diagnostics& diagnostics) {
    // What no clock could mean is refused, loudly, with nothing changed.
    const std::int64_t last_update = full_last_update(now, state.last_update);
    if (const RecordAge age = record_age(now, last_update); age != RecordAge::Ok) {
        char then_text[DATE_MAX], now_text[DATE_MAX];
        diagnostics.line(age == RecordAge::Ahead ? DIAG_RECORD_AHEAD : DIAG_RECORD_TOO_OLD,
                         {std::string_view{then_text, date_text(last_update, then_text)},
                          std::string_view{now_text, date_text(now, now_text)}});
        return EXIT_FAILED;
    }
    const Correction c = compute_correction(rate, low_32_bits(now), state);
    if (c.due && c.step > STEP_LIMIT) {
        char per_day[FIXED6_MAX];
        diagnostics.line(DIAG_STEP_OVER_A_DAY, {Diagnostics::Value::number(c.step),
                                                Diagnostics::Value::number(now - last_update), rate_text(rate, per_day)});
        return EXIT_FAILED;
    }
    report.measurement({last_update, now, c.elapsed, c.accrued, c.carried_in});
    report.total(c.total);
    if (!c.due) return EXIT_OK;

    if (effects.clock_synchronised())
        diagnostics.line(DIAG_NTP_WARNING);

    // From here to the exit the save, the step and the hardware clock are one:
    // a shutdown's SIGTERM waits for them (about a second at most).
    effects.hold_signals();
    // Saved before the step: a run that dies in between loses the step, never repeats it.
    const SaveResult saved = effects.save_state({low_32_bits(now), c.carry_out});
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

    const Arguments args = parse_arguments(argc, argv);
    // Checked before anything is read or written: a typo never moves the clock.
    const Rate rate = args.rate != nullptr ? parse_rate(args.rate) : Rate{};
    if (args.action == Arguments::Help) {
        report.put(catalog.usage);
    } else if (args.action == Arguments::Version) {
        report.put(catalog.program);
        report.put(" " TICKWISE_VERSION "\n");
    } else if (args.action == Arguments::Unknown) {
        diagnostics.line(DIAG_UNKNOWN_OPTION, {args.unknown});
        diagnostics.usage();
        status = EXIT_USAGE;
    } else if (!rate.in_range) {
        diagnostics.line(DIAG_RATE_OUT_OF_RANGE, {args.rate});
        diagnostics.usage();
        status = EXIT_USAGE;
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
        Effects& effects = args.dry_run ? static_cast<Effects&>(dry) : system;
        status = run_in(dir_fd, args.rate != nullptr ? std::optional{rate.per_day} : std::nullopt, effects, report,
                        diagnostics);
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
