// The Linux RTC character device, its sysfs name, and /etc/adjtime.

#include "platform/rtc.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <linux/rtc.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tickwise {

namespace {

// Reads the start of a small file, NUL-terminated; n is the length read.
int read_text(const char* path, char* text, std::size_t size, std::size_t& n) {
    // A failed open returns before text is terminated, so callers must not read it then. Later
    // errors still leave it terminated at n.
    n = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    // One byte stays free for the NUL, so size must be at least 1: a buffer of 512 takes up to 511
    // bytes. Short reads are continued until the end of the file.
    while (n + 1 < size) {
        const ssize_t r = read(fd, text + n, size - 1 - n);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) error = errno;
        if (r <= 0) break;
        n += static_cast<std::size_t>(r);
    }
    close(fd);
    text[n] = '\0';
    return error;
}

}  // namespace

int rtc_open(const char* path, int& fd) {
    fd = open(path, O_RDONLY | O_CLOEXEC);
    return fd >= 0 ? 0 : errno;
}

void rtc_close(int fd) { close(fd); }

int rtc_driver_name(int fd, char* name, std::size_t size) {
    // Emptied first, so the early returns below leave an empty name.
    name[0] = '\0';
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    // st_rdev, used next, identifies a device only when fd refers to a device node.
    if (!S_ISCHR(st.st_mode)) return ENODEV;
    return rtc_driver_name_at("/sys", st.st_rdev, name, size);
}

int rtc_driver_name_at(const char* sysfs_root, dev_t device, char* name, std::size_t size) {
    name[0] = '\0';
    char path[PATH_MAX];
    const int length = std::snprintf(path, sizeof path, "%s/dev/char/%u:%u/name", sysfs_root, major(device),
                                     minor(device));
    // snprintf returns the length the whole path needs, so a result of sizeof path or more means
    // it was cut. A cut path could name another file and is not opened.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) return ENAMETOOLONG;
    std::size_t n = 0;
    const int error = read_text(path, name, size, n);
    if (error != 0) {
        name[0] = '\0';  // no half-read name
        return error;
    }
    if (n > 0 && name[n - 1] == '\n') name[n - 1] = '\0';
    return 0;
}

int rtc_keeps_local_time(bool& local) {
    // Set before anything can fail, so a missing file, and an error too, leaves it at false, which
    // means UTC.
    local = false;
    char text[512];  // three short lines
    std::size_t n = 0;
    const int error = read_text("/etc/adjtime", text, sizeof text, n);
    if (error == ENOENT) return 0;
    if (error != 0) return error;
    std::string_view rest{text, n};
    // Drops the first two lines to leave the third at the front. When a line end is missing the
    // rest becomes empty, so a file with fewer than three lines counts as UTC.
    for (int line = 0; line < 2; ++line) {
        const std::size_t end = rest.find('\n');
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    // substr would bring the C++ runtime's exceptions along.
    local = rest.starts_with("LOCAL") && (rest.size() == 5 || rest[5] == '\n');
    return 0;
}

int rtc_read_time(int fd, DATETIME& dt) {
    rtc_time time{};
    if (ioctl(fd, RTC_RD_TIME, &time) != 0) return errno;
    // Resets the whole record. The fields not filled below, among them weekday, yearday and
    // utc_offset, keep their defaults and say nothing about the date read.
    dt = {};
    dt.seconds = time.tm_sec;
    dt.minutes = time.tm_min;
    dt.hours = time.tm_hour;
    dt.day = time.tm_mday;
    // The driver counts months from 0 and years from 1900: 0 and 124 become January 2024.
    dt.month = time.tm_mon + 1;
    dt.year = time.tm_year + 1900;
    return 0;
}

// The fields go to the device as they stand, with no change of time zone, so the caller must pass
// a record already in the time the RTC keeps.
int rtc_set_time(int fd, const DATETIME& dt) {
    rtc_time time{};
    time.tm_sec = dt.seconds;
    time.tm_min = dt.minutes;
    time.tm_hour = dt.hours;
    time.tm_mday = dt.day;
    // The reverse of rtc_read_time: January 2024 goes out as month 0 and year 124.
    time.tm_mon = dt.month - 1;
    time.tm_year = dt.year - 1900;
    time.tm_wday = dt.weekday;
    time.tm_yday = dt.yearday;
    return ioctl(fd, RTC_SET_TIME, &time) == 0 ? 0 : errno;
}

}  // namespace tickwise
