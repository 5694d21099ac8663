// The state file: its 8-byte format, and reading and replacing it.

#include "core/state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/io.h"

namespace tickwise {

namespace {

void put_le32(unsigned char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t get_le32(const unsigned char* in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{in[i]} << (8 * i);
    return v;
}

LoadResult failed(int error) {
    LoadResult r;
    r.status = LoadStatus::Failed;
    r.error = error;
    return r;
}

LoadResult refused(StateFault fault) {
    LoadResult r;
    r.status = LoadStatus::Refused;
    r.fault = fault;
    return r;
}

// Reads up to size bytes. Returns the count read, or -1 with errno set.
ssize_t read_up_to(int fd, unsigned char* out, std::size_t size) {
    std::size_t have = 0;
    while (have < size) {
        const ssize_t r = read(fd, out + have, size - have);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        have += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(have);
}

}  // namespace

// The carry's bits are copied, never loaded as a float: on x87 a load
// would quieten a signalling NaN.
StateBytes encode_state(const StateRecord& record) {
    StateBytes bytes;
    std::uint32_t carry_bits = 0;
    std::memcpy(&carry_bits, &record.carry, sizeof carry_bits);
    put_le32(bytes.data(), static_cast<std::uint32_t>(record.last_update));
    put_le32(bytes.data() + 4, carry_bits);
    return bytes;
}

StateRecord decode_state(const StateBytes& bytes) {
    StateRecord record;
    record.last_update = static_cast<std::int32_t>(get_le32(bytes.data()));
    const std::uint32_t carry_bits = get_le32(bytes.data() + 4);
    std::memcpy(&record.carry, &carry_bits, sizeof carry_bits);
    return record;
}

LoadResult load_state(int dir_fd) {
    const int fd = openat(dir_fd, STATE_FILE, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) return {LoadStatus::Missing, {}, StateFault::None, 0};
    if (fd < 0 && errno == ELOOP) return refused(StateFault::SymbolicLink);
    if (fd < 0) return failed(errno);
    struct stat st;
    LoadResult result;
    StateBytes bytes;
    ssize_t have = -1;
    if (fstat(fd, &st) != 0) {
        result = failed(errno);
    } else if (!S_ISREG(st.st_mode)) {
        result = refused(StateFault::NotRegular);
    } else if (st.st_nlink > 1) {
        // A save replaces this name only: the other names would keep the old
        // record, and a run there would apply the same correction again.
        result = refused(StateFault::HardLinks);
    } else if (have = read_up_to(fd, bytes.data(), bytes.size()); have < 0) {
        result = failed(errno);
    } else if (static_cast<std::size_t>(have) < bytes.size()) {
        result.status = LoadStatus::Damaged;
        result.fault = StateFault::Short;
    } else {
        result.status = LoadStatus::Ok;
    }
    close(fd);
    // Decoded last, straight into the result, so no branch above merges a
    // carry in an x87 register (a load there quietens a signalling NaN).
    if (result.status == LoadStatus::Ok) result.state = decode_state(bytes);
    return result;
}

SaveResult save_state(int dir_fd, const StateRecord& record) {
    const StateBytes bytes = encode_state(record);
    // One run at a time holds the directory lock, and it removed any leftover.
    const int fd = openat(dir_fd, NEW_STATE_FILE, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return {errno, false};
    int error = 0;
    struct stat old;
    if (fstatat(dir_fd, STATE_FILE, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
        // The owner first: a change of owner may clear mode bits. Not every
        // run may give a file away, and that is no failure.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int group_only = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        if (fchmod(fd, old.st_mode & 0777) != 0) error = errno;
    }
    if (error == 0) error = write_all(fd, bytes.data(), bytes.size());
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && renameat(dir_fd, NEW_STATE_FILE, dir_fd, STATE_FILE) != 0) error = errno;
    if (error != 0) {
        unlinkat(dir_fd, NEW_STATE_FILE, 0);
        return {error, false};
    }
    if (fsync(dir_fd) != 0) return {errno, true};
    return {0, true};
}

int remove_leftover(int dir_fd) {
    return unlinkat(dir_fd, NEW_STATE_FILE, 0) == 0 || errno == ENOENT ? 0 : errno;
}

}  // namespace tickwise
