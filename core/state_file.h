#pragma once

// The state file duvavud.dat: its 8-byte format and whether a record read
// from it can be used.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/kept_file.h"

namespace tickwise {

inline constexpr std::size_t STATE_SIZE = 8;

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

// Why a state file is Damaged: a record no run writes, to be replaced by a
// new baseline.
enum class StateFault { None, Short, NanCarry, NegativeCarry, InfiniteCarry, CarryOverASecond };

using StateLoad = Loaded<StateRecord, StateFault>;

// The verdict on the first bytes of a state file, `size` of them read.
StateLoad judge_state(const unsigned char* bytes, std::size_t size);

struct StateCodec {
    static constexpr FileId ID = FileId::State;
    using Record = StateRecord;
    using Load = StateLoad;
    // Only the first 8 bytes count.
    static constexpr std::size_t READ_SIZE = STATE_SIZE;
    static std::size_t encode(const StateRecord& record, unsigned char* out);
    static StateLoad judge(const unsigned char* bytes, std::size_t size) { return judge_state(bytes, size); }
};

}  // namespace tickwise
