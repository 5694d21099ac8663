#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "core/state_file.h"

namespace tickwise::testing {

namespace fs = std::filesystem;

namespace {

fs::path make_temp_dir(const char* stem) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<ClockCall> parse_clock_calls(const std::string& trace) {
    static const std::regex call(
        R"(clock_settime\(CLOCK_REALTIME, \{tv_sec=(-?\d+), tv_nsec=(\d+)\}\) = (.*))");
    std::vector<ClockCall> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, call))
            calls.push_back({std::stoll(m[1]), std::stol(m[2]), m[3]});
    }
    return calls;
}

// libfaketime keeps per-process files in /dev/shm, named by pid, and a killed
// run leaves them behind. A later process given the same pid would find them
// and make other system calls than a clean run, so they go with the run.
void remove_faketime_leftovers(const std::string& trace) {
    std::istringstream lines(trace);
    std::vector<std::string> pids;
    for (std::string line; std::getline(lines, line);) {
        const std::string pid = line.substr(0, line.find(' '));
        if (!pid.empty() && std::all_of(pid.begin(), pid.end(), ::isdigit) &&
            std::find(pids.begin(), pids.end(), pid) == pids.end())
            pids.push_back(pid);
    }
    std::error_code ec;
    for (const std::string& pid : pids) {
        fs::remove("/dev/shm/faketime_shm_" + pid, ec);
        fs::remove("/dev/shm/sem.faketime_sem_" + pid, ec);
    }
}

}  // namespace

std::string edition_path(const std::string& edition) {
    return edition == "es" ? TICKWISE_ES_PATH : TICKWISE_EN_PATH;
}

int steps(const Outcome& o) {
    return static_cast<int>(std::count_if(o.clock_calls.begin(), o.clock_calls.end(),
                                          [](const ClockCall& c) { return c.result == "0 (INJECTED)"; }));
}

Outcome run_tool(const fs::path& dir, const Invocation& how) {
    const fs::path io = make_temp_dir("tickwise-io");
    std::vector<std::string> argv = {
        SETPRIV_PATH,
        how.read_only_dir ? "--bounding-set=-sys_time,-dac_override" : "--bounding-set=-sys_time",
        how.read_only_dir ? "--inh-caps=-sys_time,-dac_override" : "--inh-caps=-sys_time",
        STRACE_PATH, "-f", "-qq", "-o", (io / "trace").string(),
        "-e", "trace=" + how.traced};
    if (how.answer_clock) argv.insert(argv.end(), {"-e", "inject=clock_settime:retval=0"});
    argv.insert(argv.end(), how.strace_options.begin(), how.strace_options.end());
    // The tool's environment is exactly this; strace's own is minimal.
    argv.insert(argv.end(), {"-E", "TZ=" + how.tz, "-E", "LC_ALL=es_ES.UTF-8"});
    argv.insert(argv.end(), {"-E", std::string("TICKWISE_TEST_NTP=") + (how.ntp_synchronised ? "synchronised" : "no")});
    if (!how.faketime.empty()) {
        argv.insert(argv.end(), {"-E", "FAKETIME=" + how.faketime, "-E", "LD_PRELOAD=" FAKETIME_LIB ":" NTP_SHIM_LIB});
    } else {
        argv.insert(argv.end(), {"-E", "LD_PRELOAD=" NTP_SHIM_LIB});
    }
    // A sanitized build: LeakSanitizer cannot run under ptrace, and libfaketime
    // is preloaded ahead of the sanitizer's runtime.
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        argv.insert(argv.end(), {"-E", std::string("ASAN_OPTIONS=") + asan +
                                           ":detect_leaks=0:verify_asan_link_order=0"});
    argv.push_back(edition_path(how.edition));
    argv.insert(argv.end(), how.args.begin(), how.args.end());

    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    char path_env[] = "PATH=/usr/bin:/bin";
    char* envp[] = {path_env, nullptr};

    const std::string out_path = (io / "out").string(), err_path = (io / "err").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        execve(cargv[0], cargv.data(), envp);
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    Outcome o;
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    o.out = slurp(io / "out");
    o.err = slurp(io / "err");
    o.trace = slurp(io / "trace");
    o.clock_calls = parse_clock_calls(o.trace);
    fs::remove_all(io);
    remove_faketime_leftovers(o.trace);
    return o;
}

Scratch::Scratch() : path_(make_temp_dir("tickwise-run")) {}

Scratch::~Scratch() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void Scratch::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string Scratch::read(const std::string& name) const { return slurp(path_ / name); }

bool Scratch::exists(const std::string& name) const { return fs::exists(fs::symlink_status(path_ / name)); }

std::vector<std::string> Scratch::names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(path_)) n.push_back(e.path().filename());
    std::sort(n.begin(), n.end());
    return n;
}

std::string state_bytes(std::int32_t last_update, float carry) {
    const StateBytes b = encode_state({last_update, carry});
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

std::int64_t utc(int y, int mo, int d, int h, int mi, int s) {
    using namespace std::chrono;
    const sys_seconds t = sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
    return t.time_since_epoch().count();
}

}  // namespace tickwise::testing
