#pragma once

// Runs the built editions the safe way: never with the right to set the clock.
// Every run has CAP_SYS_TIME dropped (setpriv, checked before the tool starts)
// and goes through strace, which records each clock step and, when asked,
// answers it with success in place of the kernel. A preloaded shim
// (time_shim.cpp) supplies the present time.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch.h"

namespace tickwise::testing {

struct Invocation {
    std::string edition = "en";      // "en" or "es"
    std::vector<std::string> args;
    std::string faketime;            // the frozen present, "YYYY-MM-DD hh:mm:ss[.ff]" in tz; none: the real one
    std::string tz = "UTC";
    std::vector<std::string> env;    // more of the tool's environment, "NAME=value"; no locale unless given
    bool journal = false;            // JOURNAL_STREAM names standard output, as systemd sets it for the journal
    bool answer_clock = true;        // strace answers clock_adjtime (and clock_adjtime64) with 0
    bool read_only_dir = false;      // the directory made 0555, and CAP_DAC_OVERRIDE dropped so that binds root
    bool bound_by_modes = false;     // CAP_DAC_OVERRIDE dropped, so file modes bind root
    bool remove_dir_first = false;   // the directory removed after the run enters it
    bool ntp_synchronised = false;   // what the NTP status query answers
    bool stdout_full = false;        // standard output is /dev/full
    bool stdout_closed = false;      // standard output is a pipe nobody reads
    bool stdout_terminal = false;    // standard output is a terminal (a raw pseudo-terminal)
    bool claim_clock_right = false;  // the capability query answers that CAP_SYS_TIME is held
    bool one_stream = false;         // standard error on standard output's file, as in a terminal or the journal
    std::string rtc;                 // a file that stands for /dev/rtc; none: no hardware clock
    int rtc_open_error = 0;          // the errno every open of /dev/rtc* fails with; 0: as rtc says
    std::string rtc_time;            // what the RTC's time reads, "YYYY-MM-DD hh:mm:ss" UTC, turning at once; none: as rtc says
    std::string adjtime;             // a file read as /etc/adjtime; none: the host's
    std::string boot_id;             // a file read as the boot id, or "none"; none: the host's
    std::string monotonic;           // CLOCK_MONOTONIC frozen, in seconds; none: the real one
    std::string boottime;            // CLOCK_BOOTTIME frozen, in seconds; none: the real one
    std::string timers;              // a directory read as systemd's timers.target.wants; none: the host's
    std::string traced = "clock_adjtime";     // the system calls strace records
    std::vector<std::string> strace_options;  // more strace options, e.g. fault injection
};

// A relative step of the system clock (clock_adjtime with ADJ_SETOFFSET).
struct ClockCall {
    std::int64_t seconds = -1;  // the step; -1 when refused (strace shows no value then)
    long nanoseconds = -1;
    std::string result;  // e.g. "0 (TIME_OK) (INJECTED)" or "-1 EPERM (Operation not permitted)"
};

// The invocation with one of its switches set.
inline Invocation with(Invocation how, bool Invocation::*flag, bool value = true) {
    how.*flag = value;
    return how;
}

inline constexpr int HUNG = -2;  // the run was killed after 30 s

struct Outcome {
    int status = -1;  // exit status, 128 + signal, or HUNG
    std::string out;
    std::string err;
    std::string trace;
    std::vector<ClockCall> clock_calls;
};

std::string edition_path(const std::string& edition);

// Clock calls that strace answered with success: the steps the clock took.
int steps(const Outcome& o);

Outcome run_tool(const std::filesystem::path& dir, const Invocation& how);

}  // namespace tickwise::testing
