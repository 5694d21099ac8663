// The boot id from procfs, and the monotonic and boot clocks.

#include "platform/boot.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace tickwise {

namespace {

// Returns 0 to 15, or -1 for a character that is no hex digit, so the caller can tell a bad digit
// from a zero.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::int64_t nanoseconds(const timespec& ts) { return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec; }

}  // namespace

int read_boot_clocks(BootClocks& boot) {
    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx\n"
    char text[40];
    const int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    ssize_t n;
    while ((n = read(fd, text, sizeof text)) < 0 && errno == EINTR) {
    }
    // Kept before close, which may change errno.
    const int read_error = n < 0 ? errno : 0;
    close(fd);
    if (read_error != 0) return read_error;
    std::size_t byte = 0;
    // Each pass takes two digits as one byte: "3f" gives 3 << 4 | 15, which is 63. The bound i + 1
    // < n keeps the low digit inside what was read, and dashes are skipped only between pairs.
    for (ssize_t i = 0; i + 1 < n && byte < boot.id.size(); ++i) {
        if (text[i] == '-') continue;
        const int high = hex_value(text[i]), low = hex_value(text[i + 1]);
        if (high < 0 || low < 0) return EINVAL;
        boot.id[byte++] = static_cast<unsigned char>(high << 4 | low);
        ++i;
    }
    // A short or empty read ends the loop early and is refused here, with the id already partly
    // overwritten.
    if (byte != boot.id.size()) return EINVAL;
    timespec monotonic, boottime;
    if (clock_gettime(CLOCK_MONOTONIC, &monotonic) != 0 || clock_gettime(CLOCK_BOOTTIME, &boottime) != 0) return errno;
    boot.monotonic = nanoseconds(monotonic);
    boot.boottime = nanoseconds(boottime);
    return 0;
}

}  // namespace tickwise
