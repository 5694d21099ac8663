#pragma once

// Files and directories as a run needs them: the working directory, its lock,
// the start of a small file, and a file replaced whole. Each returns 0 or an
// errno value and decides nothing.

#include <cstddef>
#include <cstdint>

#include "platform/datetime.h"

namespace tickwise {

// Opens a directory for the run to work in (O_DIRECTORY, close-on-exec).
int open_directory(const char* path, int& fd);

// Whether the directory dir_fd was removed after it was opened.
bool directory_removed(int dir_fd);

// The absolute path of the directory `given` (links resolved), cut to size - 1 bytes.
int directory_path(const char* given, char* path, std::size_t size);

// How a run waits for the directory's lock while another process holds it:
// `tries` tries, `pause` apart.
struct LockWait {
    int tries = 100;
    std::int64_t pause = 100'000'000;  // nanoseconds: 100 tries of 0.1 s, 10 s in all
    int (*sleep)(std::int64_t nanoseconds) = sleep_nanoseconds;
    // Called once when the lock is still held after `say_after` pauses (a
    // second at 0.1 s each), before the wait goes on; null: nothing said.
    int say_after = 10;
    bool shared = false;  // a reader's lock, which runs' exclusive locks wait for
    void (*waiting)(void* context) = nullptr;
    void* context = nullptr;
};

// Takes the exclusive (or, `shared`, the shared) flock on the directory dir_fd, held until the process
// exits. Returns 0, EWOULDBLOCK when it stayed held throughout the wait, or
// another errno value.
int lock_directory(int dir_fd, const LockWait& wait = {});

// What reading the start of a file in a directory found. The name is never
// followed as a link and never blocks (a FIFO is not read).
struct FileStart {
    enum Kind { Missing, SymbolicLink, NotRegular, HardLinks, Read } kind = Missing;
    std::size_t size = 0;  // bytes read, when Read
};

// Reads up to `size` bytes from the start of the file `name` in dir_fd.
int read_file_start(int dir_fd, const char* name, unsigned char* out, std::size_t size, FileStart& found);

// Replaces `name` in dir_fd whole: `new_name` created (never following a
// link), given the old file's owner and mode where there is one, written,
// flushed, renamed over `name`, then the directory flushed. `replaced` tells
// whether the rename happened, also when the directory's flush then failed.
int replace_file(int dir_fd, const char* name, const char* new_name, const void* data, std::size_t size,
                 bool& replaced);

// The error replace_file would meet first, without changing anything: a
// directory this process may not write, or a directory in the file's place.
int foresee_replace(int dir_fd, const char* name, const char* new_name);

// Removes `name` from dir_fd; one that is not there is no error.
int remove_if_present(int dir_fd, const char* name);

// The error remove_if_present would meet, without changing anything.
int foresee_remove(int dir_fd, const char* name);

// The first unit in systemd's timers.target.wants whose name starts with
// `prefix` and ends in ".timer" (the timer enabled now), cut to size - 1
// bytes; ENOENT when there is none.
int enabled_timer(const char* prefix, char* name, std::size_t size);
// The same in SYSTEMD_ROOT/timers.target.wants (enabled_timer's root is /etc/systemd/system).
int enabled_timer_at(const char* systemd_root, const char* prefix, char* name, std::size_t size);

// Every such unit, up to `capacity` of them, each cut to NAME_SIZE - 1 bytes,
// in the directory's order; `count` says how many. ENOENT: none at all.
inline constexpr std::size_t TIMER_NAME_SIZE = 128;
int enabled_timers_at(const char* systemd_root, const char* prefix, char (*names)[TIMER_NAME_SIZE],
                      std::size_t capacity, std::size_t& count);
int enabled_timers(const char* prefix, char (*names)[TIMER_NAME_SIZE], std::size_t capacity, std::size_t& count);

}  // namespace tickwise
