#pragma once

// The state file duvavud.dat: its 8-byte format, whether a record read from
// it can be used, and reading and replacing it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tickwise {

inline constexpr char STATE_FILE[] = "duvavud.dat";
inline constexpr std::size_t STATE_SIZE = 8;
// The name a save writes the new record under before renaming it over the
// state file.
inline constexpr char NEW_STATE_FILE[] = "duvavud.dat.new";

// A run stores a carry in [0, CARRY_LIMIT) seconds: the fraction a step left.
inline constexpr float CARRY_LIMIT = 1.0f;

struct StateRecord {
    std::int32_t last_update = 0;  // calendar time, seconds since 1970-01-01 UTC
    float carry = 0.0f;            // seconds still owed to the clock
};

using StateBytes = std::array<unsigned char, STATE_SIZE>;

// Little-endian int32, then little-endian IEEE-754 binary32.
StateBytes encode_state(const StateRecord& record);
StateRecord decode_state(const StateBytes& bytes);

// Missing: no state file, a first run. Damaged: a record no run writes, to be
// replaced by a new baseline. Refused: not a plain file of its own (a link,
// FIFO or device), never read and never replaced. Failed: it exists but
// cannot be opened or read.
enum class LoadStatus { Ok, Missing, Damaged, Refused, Failed };

// Why a state file is Refused or Damaged.
enum class StateFault {
    None,
    SymbolicLink,
    NotRegular,
    HardLinks,
    Short,
    NanCarry,
    NegativeCarry,
    InfiniteCarry,
    CarryOverASecond
};

struct LoadResult {
    LoadStatus status = LoadStatus::Failed;
    StateRecord state;                    // when Ok
    StateFault fault = StateFault::None;  // why, when Damaged or Refused
    int error = 0;                        // errno, when Failed
};

// The verdict on the first bytes of a state file: `size` of them read.
LoadResult judge_state(const StateBytes& bytes, std::size_t size);

// Reads the first 8 bytes of the state file in dir_fd, never blocking and
// never following a link, and judges them.
LoadResult load_state(int dir_fd);

struct SaveResult {
    int error = 0;          // errno of the step that failed, 0 when saved
    bool replaced = false;  // the new file took the old one's place
};

// Replaces the state file in dir_fd whole: a new file with the old one's
// mode (and owner, where allowed), flushed, renamed over the old one, then
// the directory flushed.
SaveResult save_state(int dir_fd, const StateRecord& record);


}  // namespace tickwise
