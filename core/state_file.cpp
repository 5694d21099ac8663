// The state file's 8-byte format and the verdict on a record.

#include "core/state_file.h"

#include <bit>
#include <cstring>

#include "core/bytes.h"

namespace tickwise {

namespace {

// Why a stored carry makes the record unusable, judged on its bits: loading
// it as a float on x87 would quieten a signalling NaN.
StateFault carry_fault(const unsigned char* bytes) {
    const std::uint32_t bits = static_cast<std::uint32_t>(ByteReader{bytes + 4}.le(4));
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    constexpr std::uint32_t INFINITY_BITS = 0x7F800000u;
    if (magnitude > INFINITY_BITS) return StateFault::NanCarry;
    if (magnitude == INFINITY_BITS) return StateFault::InfiniteCarry;
    if (bits != magnitude && magnitude != 0) return StateFault::NegativeCarry;  // -0.0 is kept
    if (magnitude >= std::bit_cast<std::uint32_t>(CARRY_LIMIT)) return StateFault::CarryOverASecond;
    return StateFault::None;
}

}  // namespace

// The carry's bits are copied, never loaded as a float: on x87 a load
// would quieten a signalling NaN.
StateBytes encode_state(const StateRecord& record) {
    StateBytes bytes;
    std::uint32_t carry_bits = 0;
    std::memcpy(&carry_bits, &record.carry, sizeof carry_bits);
    ByteWriter out{bytes.data()};
    out.le(static_cast<std::uint32_t>(record.last_update), 4);
    out.le(carry_bits, 4);
    return bytes;
}

StateRecord decode_state(const StateBytes& bytes) {
    StateRecord record;
    ByteReader in{bytes.data()};
    record.last_update = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.le(4)));
    const std::uint32_t carry_bits = static_cast<std::uint32_t>(in.le(4));
    std::memcpy(&record.carry, &carry_bits, sizeof carry_bits);
    return record;
}

std::size_t StateCodec::encode(const StateRecord& record, unsigned char* out) {
    const StateBytes bytes = encode_state(record);
    std::memcpy(out, bytes.data(), bytes.size());
    return bytes.size();
}

StateLoad judge_state(const unsigned char* bytes, std::size_t size) {
    StateLoad load;
    load.status = FileStatus::Damaged;
    if (size < STATE_SIZE) {
        load.damage = StateFault::Short;
    } else if (load.damage = carry_fault(bytes); load.damage == StateFault::None) {
        load.status = FileStatus::Ok;
        StateBytes record;
        std::memcpy(record.data(), bytes, record.size());
        load.record = decode_state(record);
    }
    return load;
}

}  // namespace tickwise
