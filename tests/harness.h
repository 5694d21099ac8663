#pragma once

// Runs the built editions the safe way: never with the right to set the clock.
// Every run has CAP_SYS_TIME dropped (setpriv) and goes through strace, which
// records each clock_settime and, when asked, answers it with success in place
// of the kernel. libfaketime supplies the present time.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tickwise::testing {

struct Invocation {
    std::string edition = "en";      // "en" or "es"
    std::vector<std::string> args;
    std::string faketime;            // FAKETIME, "YYYY-MM-DD hh:mm:ss[.ff]" in tz
    std::string tz = "UTC";
    bool answer_clock = true;        // strace answers clock_settime with 0
    bool read_only_dir = false;      // CAP_DAC_OVERRIDE dropped too, so modes bind root
    bool ntp_synchronised = false;   // what the NTP status query answers
    std::string traced = "clock_settime";     // the system calls strace records
    std::vector<std::string> strace_options;  // more strace options, e.g. fault injection
};

struct ClockCall {
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    std::string result;  // e.g. "0 (INJECTED)" or "-1 EPERM (Operation not permitted)"
};

struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
    std::string trace;
    std::vector<ClockCall> clock_calls;
};

std::string edition_path(const std::string& edition);

// Clock calls that strace answered with success: the steps the clock took.
int steps(const Outcome& o);

Outcome run_tool(const std::filesystem::path& dir, const Invocation& how);

// A scratch directory for one test, removed afterwards.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> names() const;  // sorted

private:
    std::filesystem::path path_;
};

// The 8 bytes of a state record.
std::string state_bytes(std::int32_t last_update, float carry);

// Seconds since 1970 of a UTC date and time.
std::int64_t utc(int y, int mo, int d, int h, int mi, int s);

}  // namespace tickwise::testing
