// File-descriptor output over write(2), and the journal's stream.

#include "platform/io.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tickwise {

// A size of 0 returns 0 without calling write. After an error, part of the data may already have
// been written.
int write_all(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t w = write(fd, p, size);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A short write moves on by what was accepted: 100 bytes with 60 taken leaves 40 for the
        // next pass.
        p += w;
        size -= static_cast<std::size_t>(w);
    }
    return 0;
}

bool is_journal_stream(int fd) {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (stream == nullptr) return false;
    const char* end = stream + std::strlen(stream);
    unsigned long long device = 0, inode = 0;
    const auto [colon, device_error] = std::from_chars(stream, end, device);
    // The end is tested before the colon is read, as the text may stop right after the digits.
    if (device_error != std::errc{} || colon == end || *colon != ':') return false;
    const auto [rest, inode_error] = std::from_chars(colon + 1, end, inode);
    if (inode_error != std::errc{} || rest != end) return false;
    struct stat st;
    // Both numbers must match, since an inode number is unique only within its device.
    return fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

bool is_terminal(int fd) { return isatty(fd) == 1; }

}  // namespace tickwise
