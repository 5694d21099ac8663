// The state file: its 8-byte format, and reading and replacing it.

#include "core/state_file.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/io.h"

namespace tickwise {

namespace {

// The new record is written here and renamed over the state file. One run at
// a time holds the directory lock, so a file found under this name was left
// by a run that died and is removed.
constexpr char NEW_STATE_FILE[] = "duvavud.dat.new";

void put_le32(unsigned char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t get_le32(const unsigned char* in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{in[i]} << (8 * i);
    return v;
}

int create_new_file(int dir_fd) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(dir_fd, NEW_STATE_FILE, flags, 0666);
    if (fd < 0 && errno == EEXIST && unlinkat(dir_fd, NEW_STATE_FILE, 0) == 0)
        fd = openat(dir_fd, NEW_STATE_FILE, flags, 0666);
    return fd;
}

}  // namespace

StateBytes encode_state(const StateRecord& record) {
    StateBytes bytes;
    put_le32(bytes.data(), static_cast<std::uint32_t>(record.last_update));
    put_le32(bytes.data() + 4, std::bit_cast<std::uint32_t>(record.carry));
    return bytes;
}

StateRecord decode_state(const StateBytes& bytes) {
    return {static_cast<std::int32_t>(get_le32(bytes.data())),
            std::bit_cast<float>(get_le32(bytes.data() + 4))};
}

LoadResult load_state(int fd) {
    StateBytes bytes;
    std::size_t have = 0;
    LoadResult result;
    while (have < bytes.size()) {
        ssize_t r = read(fd, bytes.data() + have, bytes.size() - have);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            result.error = errno;
            close(fd);
            return result;
        }
        if (r == 0) break;
        have += static_cast<std::size_t>(r);
    }
    close(fd);
    if (have < bytes.size()) {
        result.status = LoadStatus::Damaged;
        result.damage = "shorter than 8 bytes";
        return result;
    }
    result.state = decode_state(bytes);
    result.status = LoadStatus::Ok;
    return result;
}

SaveResult save_state(int dir_fd, const StateRecord& record) {
    const StateBytes bytes = encode_state(record);
    int fd = create_new_file(dir_fd);
    if (fd < 0) return {errno, false};
    int error = write_all(fd, bytes.data(), bytes.size());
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

}  // namespace tickwise
