// The state file: its 8-byte format, the verdict on a record, and reading and
// replacing it through the platform's files.

#include "core/state_file.h"

#include <bit>
#include <cstring>

#include "platform/files.h"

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

// Why a stored carry makes the record unusable, judged on its bits: loading
// it as a float on x87 would quieten a signalling NaN.
StateFault carry_fault(const StateBytes& bytes) {
    const std::uint32_t bits = get_le32(bytes.data() + 4);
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

LoadResult judge_state(const StateBytes& bytes, std::size_t size) {
    LoadResult result;
    result.status = LoadStatus::Damaged;
    if (size < bytes.size()) {
        result.fault = StateFault::Short;
    } else if (result.fault = carry_fault(bytes); result.fault == StateFault::None) {
        result.status = LoadStatus::Ok;
        result.state = decode_state(bytes);
    }
    return result;
}

LoadResult load_state(int dir_fd) {
    StateBytes bytes{};
    FileStart found;
    LoadResult result;
    if (const int error = read_file_start(dir_fd, STATE_FILE, bytes.data(), bytes.size(), found); error != 0) {
        result.error = error;
        return result;
    }
    switch (found.kind) {
    case FileStart::Missing: result.status = LoadStatus::Missing; return result;
    case FileStart::SymbolicLink: result.fault = StateFault::SymbolicLink; break;
    case FileStart::NotRegular: result.fault = StateFault::NotRegular; break;
    // A save replaces this name only: the other names would keep the old
    // record, and a run there would apply the same correction again.
    case FileStart::HardLinks: result.fault = StateFault::HardLinks; break;
    case FileStart::Read: return judge_state(bytes, found.size);
    }
    result.status = LoadStatus::Refused;
    return result;
}

SaveResult save_state(int dir_fd, const StateRecord& record) {
    const StateBytes bytes = encode_state(record);
    SaveResult result;
    result.error = replace_file(dir_fd, STATE_FILE, NEW_STATE_FILE, bytes.data(), bytes.size(), result.replaced);
    return result;
}


}  // namespace tickwise
