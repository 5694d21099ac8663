#include "core/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

#include "core/clock_step.h"
#include "core/correction.h"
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

// The correcting run, from the loaded state to the clock step.
int correct(const MessageCatalog& catalog, Report& report, int dir_fd, const char* rate_arg,
            std::int64_t wide_now, std::int32_t now, const StateRecord& state) {
    const Correction c = compute_correction(parse_rate(rate_arg), now, state);

    report.print(MSG_HEADING_1);
    report.print(MSG_HEADING_2);
    report.print(MSG_LAST_UPDATE, {double(state.last_update)});
    report.print(MSG_NOW_STAMP, {double(now)});
    report.print(MSG_DIFFERENCE, {c.elapsed});
    report.print(MSG_DELAY_LINE, {c.accrued});
    report.print(MSG_DELAY, {c.accrued});
    report.print(MSG_DELAYED, {c.carried_in});
    report.print(MSG_ACCUMULATED, {c.total});
    if (!c.due) return EXIT_OK;

    // Refused before anything is recorded, so the delay stays owed.
    if (!step_fits(wide_now, c.total))
        return fail(catalog, "cannot step the clock", EOVERFLOW);

    const SaveResult saved = save_state(dir_fd, {now, c.carry_out});
    if (saved.error != 0) {
        if (saved.replaced) save_state(dir_fd, state);
        return fail(catalog, "cannot save duvavud.dat", saved.error);
    }
    report.print(MSG_BREAK);

    const StepResult step = step_clock(c.total, report);
    if (step.failure == StepFailure::None) return EXIT_OK;
    // The clock did not move: put the old record back so the delay stays owed.
    const SaveResult restored = save_state(dir_fd, state);
    std::string_view what = "cannot set the clock";
    if (step.failure == StepFailure::Read) what = "cannot read the clock";
    const int error = step.failure == StepFailure::Range ? EOVERFLOW : step.error;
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
    // Runs in one directory take turns: the lock is held until exit.
    const int dir_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return fail(catalog, "cannot open the current directory", errno);
    if (flock(dir_fd, LOCK_EX) != 0) return fail(catalog, "cannot lock the current directory", errno);

    const std::int64_t wide_now = std::time(nullptr);
    // The low 32 bits, two's complement.
    const auto now = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide_now));

    const int state_fd = openat(dir_fd, STATE_FILE, O_RDONLY | O_CLOEXEC);
    RunMode mode = state_fd >= 0 && argc > 1 ? RunMode::Correct : RunMode::Record;

    StateRecord state;
    if (mode == RunMode::Correct) {
        const LoadResult loaded = load_state(state_fd);
        if (loaded.status == LoadStatus::Failed)
            return fail(catalog, "cannot read duvavud.dat", loaded.error);
        if (loaded.status == LoadStatus::Damaged) {
            diagnose(catalog, "recording a new baseline over a damaged duvavud.dat", loaded.damage);
            mode = RunMode::Record;
        }
        state = loaded.state;
    } else if (state_fd >= 0) {
        close(state_fd);
    }

    if (mode == RunMode::Record) {
        const SaveResult saved = save_state(dir_fd, {now, 0.0f});
        return saved.error == 0 ? EXIT_OK : fail(catalog, "cannot record duvavud.dat", saved.error);
    }

    Report report(catalog, STDOUT_FILENO);
    int status = correct(catalog, report, dir_fd, argv[1], wide_now, now, state);
    if (int error = report.flush(); error != 0 && status == EXIT_OK)
        status = fail(catalog, "cannot write the report", error);
    return status;
}

}  // namespace tickwise
