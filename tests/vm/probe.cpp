// The guest's helper, linked statically: reads the clocks finer than busybox
// can, times the RTC's second against the system clock, keeps a mark in a
// spare CMOS byte across a reboot, and runs a command as an unprivileged user
// holding only CAP_SYS_TIME, as the systemd unit does.
//   probe clocks                 CLOCK_REALTIME as seconds.nanoseconds, and
//                                CLOCK_REALTIME - CLOCK_MONOTONIC in nanoseconds
//   probe rtc [SET]              at the RTC's next second (UTC): that second,
//                                CLOCK_REALTIME then, and CLOCK_REALTIME as it
//                                prints; with SET the system clock is then set
//                                as if it had read the RTC's second plus SET
//                                seconds at the edge
//   probe cmos INDEX [VALUE]     print, or set, CMOS byte INDEX (0-127)
//   probe as-user UID PROGRAM [ARGS...]

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/rtc.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::int64_t NANOS = 1'000'000'000;
constexpr unsigned short CMOS_INDEX = 0x70, CMOS_DATA = 0x71;

std::int64_t read_ns(clockid_t id) {
    timespec ts;
    clock_gettime(id, &ts);
    return ts.tv_sec * NANOS + ts.tv_nsec;
}

int fail(const char* what) {
    std::fprintf(stderr, "probe: %s: %s\n", what, std::strerror(errno));
    return 1;
}

int clocks() {
    // The wall clock read between two monotonic reads, set against their
    // middle; of a few tries, the one between the closest reads.
    std::int64_t best_gap = INT64_MAX, real = 0, offset = 0;
    for (int i = 0; i < 8; ++i) {
        const std::int64_t m0 = read_ns(CLOCK_MONOTONIC);
        const std::int64_t r = read_ns(CLOCK_REALTIME);
        const std::int64_t m1 = read_ns(CLOCK_MONOTONIC);
        if (m1 - m0 < best_gap) best_gap = m1 - m0, real = r, offset = r - (m0 + (m1 - m0) / 2);
    }
    std::printf("%lld.%09lld %lld\n", static_cast<long long>(real / NANOS), static_cast<long long>(real % NANOS),
                static_cast<long long>(offset));
    return 0;
}

void print_ns(std::int64_t ns) {
    std::printf("%lld.%09lld", static_cast<long long>(ns / NANOS), static_cast<long long>(ns % NANOS));
}

int rtc(const char* set) {
    const int fd = open("/dev/rtc0", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("/dev/rtc0");
    rtc_time first{}, now{};
    if (ioctl(fd, RTC_RD_TIME, &first) != 0) return fail("RTC_RD_TIME");
    // Polled a millisecond apart; the edge is put between the last read of
    // the old second and the first of the new.
    std::int64_t before = read_ns(CLOCK_REALTIME), after = before;
    for (int i = 0; i < 1500; ++i) {
        const timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
        const std::int64_t start = read_ns(CLOCK_REALTIME);
        if (ioctl(fd, RTC_RD_TIME, &now) != 0) return fail("RTC_RD_TIME");
        after = read_ns(CLOCK_REALTIME);
        if (now.tm_sec != first.tm_sec) break;
        before = start;
    }
    close(fd);
    if (now.tm_sec == first.tm_sec) return errno = ETIMEDOUT, fail("the RTC's second");
    tm fields{};
    fields.tm_sec = now.tm_sec, fields.tm_min = now.tm_min, fields.tm_hour = now.tm_hour;
    fields.tm_mday = now.tm_mday, fields.tm_mon = now.tm_mon, fields.tm_year = now.tm_year;
    const std::int64_t second = timegm(&fields);
    const std::int64_t edge = before + (after - before) / 2;
    std::printf("%lld ", static_cast<long long>(second));
    print_ns(edge);
    std::putchar(' ');
    print_ns(read_ns(CLOCK_REALTIME));
    std::putchar('\n');
    std::fflush(stdout);
    if (set == nullptr) return 0;
    // Where the clock would stand now, had it read the RTC's second plus SET at the edge.
    const std::int64_t to =
        second * NANOS + static_cast<std::int64_t>(std::atof(set) * 1e9) + (read_ns(CLOCK_REALTIME) - edge);
    const timespec ts{static_cast<time_t>(to / NANOS), static_cast<long>(to % NANOS)};
    return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : fail("clock_settime");
}

int cmos(int index, const char* value) {
    if (ioperm(CMOS_INDEX, 2, 1) != 0) return fail("ioperm");
    outb(static_cast<unsigned char>(index & 0x7f), CMOS_INDEX);  // bit 7 would mask NMIs
    if (value != nullptr)
        outb(static_cast<unsigned char>(std::atoi(value)), CMOS_DATA);
    else
        std::printf("%d\n", inb(CMOS_DATA));
    return 0;
}

int as_user(uid_t uid, char** argv) {
    if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
        return fail("cannot become the user");
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    data[0].effective = data[0].permitted = data[0].inheritable = 1u << CAP_SYS_TIME;
    if (syscall(SYS_capset, &header, data) != 0 ||
        prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_TIME, 0, 0) != 0)
        return fail("cannot keep CAP_SYS_TIME");
    execv(argv[0], argv);
    return fail(argv[0]);
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "clocks") == 0) return clocks();
    if (std::strcmp(mode, "rtc") == 0) return rtc(argc > 2 ? argv[2] : nullptr);
    if (std::strcmp(mode, "cmos") == 0 && argc > 2) return cmos(std::atoi(argv[2]), argc > 3 ? argv[3] : nullptr);
    if (std::strcmp(mode, "as-user") == 0 && argc > 3) return as_user(static_cast<uid_t>(std::atoi(argv[2])), argv + 3);
    std::fputs("usage: probe clocks | rtc [SET] | cmos INDEX [VALUE] | as-user UID PROGRAM [ARGS...]\n", stderr);
    return 2;
}
