// Files and directories over openat, flock, fsync and renameat.

#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/io.h"

namespace tickwise {

int open_directory(const char* path, int& fd) {
    fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? 0 : errno;
}

bool directory_removed(int dir_fd) {
    struct stat st;
    return fstat(dir_fd, &st) == 0 && st.st_nlink == 0;
}

int directory_path(const char* given, char* path, std::size_t size) {
    char resolved[PATH_MAX];
    if (realpath(given, resolved) == nullptr) return errno;
    std::snprintf(path, size, "%s", resolved);
    return 0;
}

// Another run, or anyone who can read the directory, may hold the lock: wait
// for it a while, never for ever. Counted, not timed: a faked clock may stand still.
int lock_directory(int dir_fd, const LockWait& wait) {
    for (int tries = 0; tries < wait.tries; ++tries) {
        if (flock(dir_fd, (wait.shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return errno;
        if (tries == wait.say_after && wait.waiting != nullptr) wait.waiting(wait.context);
        wait.sleep(wait.pause);
    }
    return EWOULDBLOCK;
}

int read_file_start(int dir_fd, const char* name, unsigned char* out, std::size_t size, FileStart& found) {
    found = {};
    const int fd = openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) return 0;
    if (fd < 0 && errno == ELOOP) {
        found.kind = FileStart::SymbolicLink;
        return 0;
    }
    if (fd < 0) return errno;
    struct stat st;
    int error = 0;
    if (fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        found.kind = FileStart::NotRegular;
    } else if (st.st_nlink > 1) {
        found.kind = FileStart::HardLinks;
    } else {
        found.kind = FileStart::Read;
        while (found.size < size) {
            const ssize_t r = read(fd, out + found.size, size - found.size);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) error = errno;
            if (r <= 0) break;
            found.size += static_cast<std::size_t>(r);
        }
    }
    close(fd);
    return error;
}

int replace_file(int dir_fd, const char* name, const char* new_name, const void* data, std::size_t size,
                 bool& replaced) {
    replaced = false;
    // One run at a time holds the directory lock, and it removed any leftover.
    const int fd = openat(dir_fd, new_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int error = 0;
    struct stat old;
    if (fstatat(dir_fd, name, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
        // The owner first: a change of owner may clear mode bits. Not every
        // run may give a file away, and that is no failure.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int group_only = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        if (fchmod(fd, old.st_mode & 0777) != 0) error = errno;
    }
    if (error == 0) error = write_all(fd, data, size);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && renameat(dir_fd, new_name, dir_fd, name) != 0) error = errno;
    if (error != 0) {
        unlinkat(dir_fd, new_name, 0);
        return error;
    }
    replaced = true;
    return fsync(dir_fd) == 0 ? 0 : errno;
}

namespace {

// Creating and renaming names in a directory needs its write and search rights.
int foresee_writing(int dir_fd) { return faccessat(dir_fd, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno; }

}  // namespace

int foresee_replace(int dir_fd, const char* name, const char*) {
    if (const int error = foresee_writing(dir_fd); error != 0) return error;
    struct stat st;
    // A rename over a directory fails with EISDIR.
    if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
    return 0;
}

// A read-only file system answers EROFS even for a name that is not there:
// looked up first.
int remove_if_present(int dir_fd, const char* name) {
    struct stat st;
    if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    return unlinkat(dir_fd, name, 0) == 0 || errno == ENOENT ? 0 : errno;
}

int foresee_remove(int dir_fd, const char* name) {
    struct stat st;
    if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return foresee_writing(dir_fd);
}

int enabled_timer(const char* prefix, char* name, std::size_t size) {
    return enabled_timer_at("/etc/systemd/system", prefix, name, size);
}

int enabled_timer_at(const char* systemd_root, const char* prefix, char* name, std::size_t size) {
    char names[1][TIMER_NAME_SIZE];
    std::size_t count = 0;
    const int error = enabled_timers_at(systemd_root, prefix, names, 1, count);
    if (error == 0) std::snprintf(name, size, "%s", names[0]);
    return error;
}

int enabled_timers(const char* prefix, char (*names)[TIMER_NAME_SIZE], std::size_t capacity, std::size_t& count) {
    return enabled_timers_at("/etc/systemd/system", prefix, names, capacity, count);
}

int enabled_timers_at(const char* systemd_root, const char* prefix, char (*names)[TIMER_NAME_SIZE],
                      std::size_t capacity, std::size_t& count) {
    count = 0;
    char path[4096];
    const int length = std::snprintf(path, sizeof path, "%s/timers.target.wants", systemd_root);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) return ENAMETOOLONG;
    DIR* wants = opendir(path);
    if (wants == nullptr) return errno;
    int error = ENOENT;
    const std::size_t prefix_size = std::strlen(prefix);
    while (const dirent* entry = readdir(wants)) {
        const std::size_t n = std::strlen(entry->d_name);
        if (n <= prefix_size + 6 || std::strncmp(entry->d_name, prefix, prefix_size) != 0 ||
            std::strcmp(entry->d_name + n - 6, ".timer") != 0)
            continue;
        // Cut to the size, as the header says.
        const std::size_t kept = n < TIMER_NAME_SIZE - 1 ? n : TIMER_NAME_SIZE - 1;
        std::memcpy(names[count], entry->d_name, kept);
        names[count++][kept] = '\0';
        error = 0;
        if (count == capacity) break;
    }
    closedir(wants);
    return error;
}

}  // namespace tickwise
