// The end-to-end harness: each run through setpriv, strace and the test shims.

#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <csignal>
#include <sys/stat.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>


namespace tickwise::testing {

namespace fs = std::filesystem;

namespace {

// Only the steps: the read-only status query (modes=0) is not one. A 32-bit
// build with 64-bit time makes clock_adjtime64 instead.
std::vector<ClockCall> parse_clock_calls(const std::string& trace) {
    static const std::regex step(
        R"(clock_adjtime(?:64)?\(CLOCK_REALTIME, \{modes=ADJ_SETOFFSET\|ADJ_NANO, .*time=\{tv_sec=(-?\d+), tv_usec=(\d+)\}.*\) = (.*))");
    static const std::regex refused(R"(clock_adjtime(?:64)?\(CLOCK_REALTIME, 0x[0-9a-f]+\) = (-1 .*))");
    std::vector<ClockCall> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, step))
            calls.push_back({std::stoll(m[1]), std::stol(m[2]), m[3]});
        else if (std::regex_search(line, m, refused))
            calls.push_back({-1, -1, m[1]});
    }
    return calls;
}

// An strace option naming clock_adjtime names its 64-bit-time twin too, which
// 32-bit builds call in its place (strace knows both names on every host).
std::string with_64_bit_twins(std::string option) {
    static const std::regex call(R"(\bclock_adjtime\b(?!64))");
    return std::regex_replace(option, call, "clock_adjtime,clock_adjtime64");
}

// Run between setpriv and strace: stops the run unless CAP_SYS_TIME is gone
// from both the bounding and the effective set (setpriv without CAP_SETPCAP
// drops nothing, silently).
const char* const CHECK_DROPPED =
    "for set in CapBnd CapEff; do"
    "  v=$(sed -n \"s/^$set:[[:space:]]*//p\" /proc/self/status);"
    "  [ -n \"$v\" ] && [ $(( 0x$v >> 25 & 1 )) -eq 0 ] ||"
    "    { echo \"harness: CAP_SYS_TIME survived setpriv ($set $v)\" >&2; exit 125; };"
    "done;"
    " if [ -n \"${REMOVE_DIR:-}\" ]; then rmdir \"$PWD\" || exit 126; unset REMOVE_DIR; fi;"
    " exec \"$@\"";
constexpr int CAPABILITY_KEPT = 125;
constexpr int RUN_TIMEOUT_MS = 30'000;

}  // namespace

std::string edition_path(const std::string& edition) {
    return edition == "es" ? TICKWISE_ES_PATH : TICKWISE_EN_PATH;
}

int steps(const Outcome& o) {
    return static_cast<int>(std::count_if(o.clock_calls.begin(), o.clock_calls.end(),
                                          [](const ClockCall& c) { return c.result == "0 (TIME_OK) (INJECTED)"; }));
}

Outcome run_tool(const fs::path& dir, const Invocation& how) {
    const fs::path io = make_temp_dir("tickwise-io");
    const bool bound_by_modes = how.read_only_dir || how.bound_by_modes;
    std::vector<std::string> argv = {
        SETPRIV_PATH,
        bound_by_modes ? "--bounding-set=-sys_time,-dac_override,-dac_read_search" : "--bounding-set=-sys_time",
        bound_by_modes ? "--inh-caps=-sys_time,-dac_override,-dac_read_search" : "--inh-caps=-sys_time",
        "/bin/sh", "-c", CHECK_DROPPED, "sh",
        STRACE_PATH, "-f", "-qq", "-o", (io / "trace").string(),
        "-e", with_64_bit_twins("trace=" + how.traced)};
    if (how.answer_clock) argv.insert(argv.end(), {"-e", with_64_bit_twins("inject=clock_adjtime:retval=0")});
    for (const std::string& option : how.strace_options) argv.push_back(with_64_bit_twins(option));
    // The tool's environment is exactly this; strace's own is minimal.
    argv.insert(argv.end(), {"-E", "TZ=" + how.tz});
    for (const std::string& variable : how.env) argv.insert(argv.end(), {"-E", variable});
    const std::string out_path = (io / "out").string(), err_path = (io / "err").string();
    if (how.journal) {
        // The file the run's standard output will be, made now to know its device and inode.
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        struct stat st;
        if (out < 0 || fstat(out, &st) != 0) throw std::runtime_error("harness: cannot make " + out_path);
        close(out);
        argv.insert(argv.end(), {"-E", "JOURNAL_STREAM=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)});
    }
    argv.insert(argv.end(), {"-E", std::string("TICKWISE_TEST_NTP=") + (how.ntp_synchronised ? "synchronised" : "no")});
    if (how.claim_clock_right) argv.insert(argv.end(), {"-E", "TICKWISE_TEST_CAPS=sys_time"});
    if (!how.rtc.empty()) argv.insert(argv.end(), {"-E", "TICKWISE_TEST_RTC=" + how.rtc});
    if (how.rtc_open_error != 0)
        argv.insert(argv.end(), {"-E", "TICKWISE_TEST_RTC_ERROR=" + std::to_string(how.rtc_open_error)});
    if (!how.rtc_time.empty()) argv.insert(argv.end(), {"-E", "TICKWISE_TEST_RTC_TIME=" + how.rtc_time});
    if (!how.adjtime.empty()) argv.insert(argv.end(), {"-E", "TICKWISE_TEST_ADJTIME=" + how.adjtime});
    if (!how.faketime.empty()) argv.insert(argv.end(), {"-E", "TICKWISE_TEST_NOW=" + how.faketime});
    if (!how.boot_id.empty()) argv.insert(argv.end(), {"-E", "TICKWISE_TEST_BOOT_ID=" + how.boot_id});
    if (!how.monotonic.empty()) argv.insert(argv.end(), {"-E", "TICKWISE_TEST_MONOTONIC=" + how.monotonic});
    if (!how.boottime.empty()) argv.insert(argv.end(), {"-E", "TICKWISE_TEST_BOOTTIME=" + how.boottime});
    if (!how.timers.empty()) argv.insert(argv.end(), {"-E", "TICKWISE_TEST_TIMERS=" + how.timers});
    argv.insert(argv.end(), {"-E", "LD_PRELOAD=" TIME_SHIM_LIB ":" NTP_SHIM_LIB});
    // A sanitized build: LeakSanitizer cannot run under ptrace, and the shims
    // are preloaded ahead of the sanitizer's runtime.
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        argv.insert(argv.end(), {"-E", std::string("ASAN_OPTIONS=") + asan +
                                           ":detect_leaks=0:verify_asan_link_order=0"});
    argv.push_back(edition_path(how.edition));
    argv.insert(argv.end(), how.args.begin(), how.args.end());

    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    char path_env[] = "PATH=/usr/bin:/bin";
    char remove_dir[] = "REMOVE_DIR=1";
    char* envp[] = {path_env, how.remove_dir_first ? remove_dir : nullptr, nullptr};

    const int terminal = how.stdout_terminal ? posix_openpt(O_RDWR | O_NOCTTY) : -1;
    if (how.stdout_terminal && (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)) return {};
    // Held open here too, so what the run wrote stays readable after it exits.
    const int terminal_slave = terminal >= 0 ? open(ptsname(terminal), O_RDWR | O_NOCTTY) : -1;
    if (terminal_slave >= 0) {
        termios raw;
        if (tcgetattr(terminal_slave, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(terminal_slave, TCSANOW, &raw);
        }
    }
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        int out = -1;
        if (how.stdout_full) {
            out = open("/dev/full", O_WRONLY);
        } else if (how.stdout_closed) {
            // Made here, so no other process ever holds its read end.
            int pipe_fds[2];
            if (pipe(pipe_fds) == 0) close(pipe_fds[0]), out = pipe_fds[1];
        } else if (how.stdout_terminal) {
            out = terminal_slave;
        } else {
            out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        const int err = how.one_stream ? out : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        execve(cargv[0], cargv.data(), envp);
        _exit(127);
    }
    // A run that hangs is killed, whole, and reported as such.
    int wstatus = 0;
    bool hung = true;
    for (int waited_ms = 0; waited_ms < RUN_TIMEOUT_MS; waited_ms += 10) {
        if (waitpid(pid, &wstatus, WNOHANG) == pid) {
            hung = false;
            break;
        }
        usleep(10'000);
    }
    if (hung) {
        kill(-pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
    }
    std::string from_terminal;
    if (terminal >= 0) {
        fcntl(terminal, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) from_terminal.append(buffer, static_cast<std::size_t>(n));
        close(terminal);
        close(terminal_slave);
    }
    Outcome o;
    o.status = hung ? HUNG : WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    o.out = terminal >= 0 ? from_terminal : slurp(io / "out");
    o.err = slurp(io / "err");
    if (o.status == CAPABILITY_KEPT) {
        std::fprintf(stderr, "%s", o.err.c_str());
        std::abort();  // the tool would have had the right to set this machine's clock
    }
    o.trace = slurp(io / "trace");
    o.clock_calls = parse_clock_calls(o.trace);
    fs::remove_all(io);
    return o;
}

}  // namespace tickwise::testing
