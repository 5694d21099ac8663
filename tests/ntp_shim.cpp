// Preloaded into every run under test: answers the read-only NTP status query
// as TICKWISE_TEST_NTP says ("synchronised", else not), whatever the host's
// clock does; hides the host's hardware clocks (/dev/rtc*), so that a run
// never reaches one and does the same on hosts with and without, or puts a
// file of the test's in their place, or fails their open with the errno
// number TICKWISE_TEST_RTC_ERROR; and, when
// TICKWISE_TEST_RTC_TIME is "YYYY-MM-DD hh:mm:ss", answers each read of the
// RTC's time (RTC_RD_TIME): that second at the first read, the next one from
// the second on, so a measure sees the second turn at once, and each write
// (RTC_SET_TIME) as done; and, when
// TICKWISE_TEST_CAPS is "sys_time", answers the capability query as if the
// run held CAP_SYS_TIME (it does not: only the dry run asks); and
// TICKWISE_TEST_TIMERS, when set, names the directory read as systemd's
// timers.target.wants, so that a run never sees the host's timers.

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/rtc.h>
#include <cstdio>
#include <sys/timex.h>

namespace {
int answer(timex* tx) {
    const char* state = std::getenv("TICKWISE_TEST_NTP");
    std::memset(tx, 0, sizeof *tx);
    const bool synced = state != nullptr && std::strcmp(state, "synchronised") == 0;
    tx->status = synced ? 0 : STA_UNSYNC;
    return synced ? TIME_OK : TIME_ERROR;
}

using OpenFunction = int (*)(const char*, int, ...);

// The host's hardware clocks are never reached: /dev/rtc* is missing, or,
// when TICKWISE_TEST_RTC names a file, that file stands for /dev/rtc; when
// TICKWISE_TEST_RTC_ERROR holds an errno number, every open of one fails with it. And
// TICKWISE_TEST_ADJTIME, when set, names the file read as /etc/adjtime, and
// TICKWISE_TEST_BOOT_ID the file read as the boot id.
int open_unless_rtc(const char* symbol, const char* path, int flags, va_list args) {
    if (std::strncmp(path, "/dev/rtc", 8) == 0) {
        if (const char* error = std::getenv("TICKWISE_TEST_RTC_ERROR")) {
            errno = std::atoi(error);
            return -1;
        }
        const char* stand_in = std::getenv("TICKWISE_TEST_RTC");
        if (stand_in == nullptr || std::strcmp(path, "/dev/rtc") != 0) {
            errno = ENOENT;
            return -1;
        }
        path = stand_in;
    } else if (std::strcmp(path, "/etc/adjtime") == 0 && std::getenv("TICKWISE_TEST_ADJTIME") != nullptr) {
        path = std::getenv("TICKWISE_TEST_ADJTIME");
    } else if (std::strcmp(path, "/proc/sys/kernel/random/boot_id") == 0 && std::getenv("TICKWISE_TEST_BOOT_ID") != nullptr) {
        // A file that stands for this boot's id; "none": there is none, as in some containers.
        path = std::getenv("TICKWISE_TEST_BOOT_ID");
        if (std::strcmp(path, "none") == 0) {
            errno = ENOENT;
            return -1;
        }
    }
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
    const auto next = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, symbol));
    return next(path, flags, mode);
}
}  // namespace

extern "C" int ntp_adjtime(timex* tx) { return answer(tx); }
#ifndef __USE_TIME_BITS64  // else both are ___adjtimex64, defined above
extern "C" int adjtimex(timex* tx) { return answer(tx); }
#endif

extern "C" int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = open_unless_rtc("open", path, flags, args);
    va_end(args);
    return fd;
}

#ifndef __USE_FILE_OFFSET64  // else open above is open64
extern "C" int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = open_unless_rtc("open64", path, flags, args);
    va_end(args);
    return fd;
}
#endif

extern "C" DIR* opendir(const char* path) {
    using Opendir = DIR* (*)(const char*);
    const char* stand_in = std::getenv("TICKWISE_TEST_TIMERS");
    if (stand_in != nullptr && std::strcmp(path, "/etc/systemd/system/timers.target.wants") == 0) path = stand_in;
    return reinterpret_cast<Opendir>(dlsym(RTLD_NEXT, "opendir"))(path);
}

extern "C" int capget(cap_user_header_t header, cap_user_data_t data) {
    using Capget = int (*)(cap_user_header_t, cap_user_data_t);
    const int r = reinterpret_cast<Capget>(dlsym(RTLD_NEXT, "capget"))(header, data);
    const char* caps = std::getenv("TICKWISE_TEST_CAPS");
    if (r == 0 && data != nullptr && caps != nullptr && std::strcmp(caps, "sys_time") == 0)
        data[CAP_SYS_TIME / 32].effective |= 1u << (CAP_SYS_TIME % 32);
    return r;
}

// Answers the RTC's reads and writes as TICKWISE_TEST_RTC_TIME says; any
// other request goes on to `next`, the C library's own.
static int answer_ioctl(const char* next, int fd, unsigned long request, void* argument) {
    static int reads = 0;
    const char* time = std::getenv("TICKWISE_TEST_RTC_TIME");
    rtc_time t{};
    if (request == RTC_RD_TIME && time != nullptr &&
        std::sscanf(time, "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec) == 6) {
        // Within a minute: the test's second is never :59.
        t.tm_year -= 1900, t.tm_mon -= 1, t.tm_sec += reads++ > 0 ? 1 : 0;
        *static_cast<rtc_time*>(argument) = t;
        return 0;
    }
    if (request == RTC_SET_TIME && time != nullptr) return 0;
    using Ioctl = int (*)(int, unsigned long, ...);
    return reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, next))(fd, request, argument);
}

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    return answer_ioctl("ioctl", fd, request, argument);
}

#if __TIMESIZE != 64  // a 32-bit build with 64-bit time calls this one
extern "C" int __ioctl_time64(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    return answer_ioctl("__ioctl_time64", fd, request, argument);
}
#endif
