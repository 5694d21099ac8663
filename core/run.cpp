#include "core/run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

#include "core/clock_step.h"
#include "core/correction.h"
#include "core/hardware_clock.h"
#include "core/state_file.h"
#include "report/report.h"

namespace tickwise {

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;

// One line on standard error: "program: what: why".
void diagnose(const MessageCatalog& catalog, std::string_view what, std::string_view why) {
    char line[512];
    std::size_t n = 0;
    for (std::string_view part : {catalog.program, std::string_view{": "}, what,
                                  std::string_view{": "}, why}) {
        const std::size_t m = std::min(part.size(), sizeof line - 1 - n);
        std::memcpy(line + n, part.data(), m);
        n += m;
    }
    line[n++] = '\n';
    [[maybe_unused]] ssize_t w = write(STDERR_FILENO, line, n);
}

int fail(const MessageCatalog& catalog, std::string_view what, int error) {
    diagnose(catalog, what, std::strerror(error));
    return EXIT_FAILED;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What a run knows besides its state: fixed before the state is read.
struct RunContext {
    const MessageCatalog& catalog;
    int dir_fd;
    bool dry_run;           // report as usual, change nothing
    std::int64_t wide_now;  // the system's time, whole
    std::int32_t now;       // its low 32 bits, two's complement
};

int record(const RunContext& run) {
    if (run.dry_run) {
        diagnose(run.catalog, "dry run", "would record a new baseline in duvavud.dat");
        return EXIT_OK;
    }
    const SaveResult saved = save_state(run.dir_fd, {run.now, 0.0f});
    return saved.error == 0 ? EXIT_OK : fail(run.catalog, "cannot record duvavud.dat", saved.error);
}

// After a step: the hardware clock, which the kernel reads at boot, follows the
// system clock, or the correction is lost at the next power-off. A dry run
// says what it would write, as if stepped by `step` seconds.
int hardware_clock(const MessageCatalog& catalog, bool dry_run, std::int64_t step) {
    const HardwareClockResult hw = sync_hardware_clock(!dry_run, dry_run ? step : 0);
    char what[96];
    int n = 0;
    if (hw.status == HardwareClockStatus::Failed) {
        if (hw.failed == HardwareClockStep::Open || hw.failed == HardwareClockStep::Set)
            n = std::snprintf(what, sizeof what, "cannot %s the hardware clock %s",
                              hw.failed == HardwareClockStep::Open ? "open" : "set", hw.device);
        else
            n = std::snprintf(what, sizeof what, "%s",
                              hw.failed == HardwareClockStep::Adjtime ? "cannot read /etc/adjtime" : "cannot read the clock");
        char why[128];
        const int m = std::snprintf(why, sizeof why, "%s (the correction will not survive a power-off)",
                                    std::strerror(hw.error));
        diagnose(catalog, {what, n > 0 ? std::size_t(n) : 0}, {why, m > 0 ? std::size_t(m) : 0});
        return EXIT_FAILED;
    }
    if (hw.status == HardwareClockStatus::Planned) {
        const rtc_time& t = hw.time;
        n = std::snprintf(what, sizeof what, "would set the hardware clock %s to %04d-%02d-%02d %02d:%02d:%02d %s",
                          hw.device, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                          hw.local ? "local time" : "UTC");
        diagnose(catalog, "dry run", {what, n > 0 ? std::size_t(n) : 0});
    }
    return EXIT_OK;
}

// The correcting run, from the loaded state to the clock step.
int correct(const RunContext& run, Report& report, const char* rate_arg, const StateRecord& state) {
    const MessageCatalog& catalog = run.catalog;
    const Correction c = compute_correction(parse_rate(rate_arg), run.now, state);

    report.print(MSG_HEADING_1);
    report.print(MSG_HEADING_2);
    report.print(MSG_LAST_UPDATE, {double(state.last_update)});
    report.print(MSG_NOW_STAMP, {double(run.now)});
    report.print(MSG_DIFFERENCE, {c.elapsed});
    report.print(MSG_DELAY_LINE, {c.accrued});
    report.print(MSG_DELAY, {c.accrued});
    report.print(MSG_DELAYED, {c.carried_in});
    report.print(MSG_ACCUMULATED, {c.total});
    if (!c.due) {
        if (run.dry_run) diagnose(catalog, "dry run", "nothing is due: would change nothing");
        return EXIT_OK;
    }

    // Refused before anything is recorded, so the delay stays owed.
    if (!step_fits(run.wide_now, c.total))
        return fail(catalog, "cannot step the clock", EOVERFLOW);
    if (clock_synchronised())
        diagnose(catalog, "warning", "an NTP service also keeps this clock: two correctors will fight");

    if (!run.dry_run) {
        const SaveResult saved = save_state(run.dir_fd, {run.now, c.carry_out});
        if (saved.error != 0) {
            if (saved.replaced) save_state(run.dir_fd, state);
            return fail(catalog, "cannot save duvavud.dat", saved.error);
        }
    }
    report.print(MSG_BREAK);

    const StepResult step = step_clock(c.total, report, run.dry_run ? StepAction::Plan : StepAction::Set);
    if (step.failure == StepFailure::None) {
        if (run.dry_run) {
            char why[80];
            const int n = std::snprintf(why, sizeof why, "would save duvavud.dat and step the clock by %.0f s",
                                        std::floor(double{c.total}));
            diagnose(catalog, "dry run", {why, n > 0 ? std::size_t(n) : 0});
        }
        return hardware_clock(catalog, run.dry_run, static_cast<std::int64_t>(std::floor(double{c.total})));
    }
    const std::string_view what =
        step.failure == StepFailure::Read ? "cannot read the clock"
        : step.failure == StepFailure::Range ? "cannot step the clock" : "cannot set the clock";
    const int error = step.error;
    if (run.dry_run) return fail(catalog, what, error);

    // The clock did not move: put the old record back so the delay stays owed.
    const SaveResult restored = save_state(run.dir_fd, state);
    if (restored.error != 0) {
        char why[256];
        const int n = std::snprintf(why, sizeof why, "%s (and cannot restore duvavud.dat: %s)",
                                    std::strerror(error), std::strerror(restored.error));
        diagnose(catalog, what, {why, n > 0 ? std::size_t(n) : 0});
        return EXIT_FAILED;
    }
    return fail(catalog, what, error);
}

}  // namespace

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

int run(int argc, char** argv, const MessageCatalog& catalog) {
    // Options are recognised only as the whole first argument; anything else
    // is read as the rate.
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "--version") {
        Report out(catalog, STDOUT_FILENO);
        if (first == "--help") {
            out.put(catalog.usage);
        } else {
            out.put(catalog.program);
            out.put(" " TICKWISE_VERSION "\n");
        }
        const int error = out.flush();
        return error == 0 ? EXIT_OK : fail(catalog, "cannot write", error);
    }
    const bool dry_run = first == "--dry-run";
    if (dry_run) {
        --argc;
        ++argv;
    }

    // Runs in one directory take turns: the lock is held until exit.
    const int dir_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return fail(catalog, "cannot open the current directory", errno);
    if (flock(dir_fd, LOCK_EX) != 0) return fail(catalog, "cannot lock the current directory", errno);

    const std::int64_t wide_now = std::time(nullptr);
    const RunContext run{catalog, dir_fd, dry_run, wide_now,
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(wide_now))};

    const int state_fd = openat(dir_fd, STATE_FILE, O_RDONLY | O_CLOEXEC);
    RunMode mode = state_fd >= 0 && argc > 1 ? RunMode::Correct : RunMode::Record;
    LoadResult loaded;
    if (mode == RunMode::Correct) {
        loaded = load_state(state_fd);
        if (loaded.status == LoadStatus::Failed) return fail(catalog, "cannot read duvavud.dat", loaded.error);
        if (loaded.status == LoadStatus::Damaged) {
            diagnose(catalog, "recording a new baseline over a damaged duvavud.dat", loaded.damage);
            mode = RunMode::Record;
        }
    } else if (state_fd >= 0) {
        close(state_fd);
    }
    if (mode == RunMode::Record) return record(run);

    Report report(catalog, STDOUT_FILENO);
    int status = correct(run, report, argv[1], loaded.state);
    if (int error = report.flush(); error != 0 && status == EXIT_OK)
        status = fail(catalog, "cannot write the report", error);
    return status;
}

}  // namespace tickwise
