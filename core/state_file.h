#pragma once

// The state file duvavud.dat: its 8-byte format, and reading and replacing it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tickwise {

inline constexpr char STATE_FILE[] = "duvavud.dat";
inline constexpr std::size_t STATE_SIZE = 8;

struct StateRecord {
    std::int32_t last_update = 0;  // calendar time, seconds since 1970-01-01 UTC
    float carry = 0.0f;            // seconds still owed to the clock
};

using StateBytes = std::array<unsigned char, STATE_SIZE>;

// Little-endian int32, then little-endian IEEE-754 binary32.
StateBytes encode_state(const StateRecord& record);
StateRecord decode_state(const StateBytes& bytes);

enum class LoadStatus { Ok, Damaged, Failed };

struct LoadResult {
    LoadStatus status = LoadStatus::Failed;
    StateRecord state;
    const char* damage = nullptr;  // why the file is unusable, when Damaged
    int error = 0;                 // errno, when Failed
};

// Reads the first 8 bytes of an open state file and closes it. Damaged when
// the file is shorter.
LoadResult load_state(int fd);

struct SaveResult {
    int error = 0;          // errno of the step that failed, 0 when saved
    bool replaced = false;  // the new file took the old one's place
};

// Replaces the state file in dir_fd whole: a new file, flushed, renamed over
// the old one, then the directory flushed.
SaveResult save_state(int dir_fd, const StateRecord& record);

}  // namespace tickwise
