// The readings' side file: its format, its verdict, reading and replacing it,
// and what a reading and a correcting run add to it.

#include "core/readings_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/crc32.h"
#include "core/rate_fit.h"
#include "core/side_file.h"
#include "platform/files.h"

namespace tickwise {

// Turns a ReadingsRecord into a fixed little-endian layout and back, and saves or loads it as one
// whole file. encode_readings and judge_readings walk the same fields in the same order with a
// moving cursor, so a change in one needs the same change in the other and in READINGS_HEADER_SIZE
// or READING_SIZE. add_reading and count_run touch only the record in memory; their changes reach
// the disk through save_readings.
static_assert(MAX_KEPT_READINGS == MAX_READINGS, "the file keeps what the fit takes");

namespace {

constexpr unsigned char MAGIC[4] = {'T', 'W', 'R', 'D'};
constexpr std::uint32_t VERSION = 1;
// The count is the header's last field, so it starts at byte 52 - 4 = 48.
constexpr std::size_t COUNT_AT = READINGS_HEADER_SIZE - 4;
constexpr unsigned SYNCHRONISED = 1u;
constexpr unsigned APPLIED = 2u;

// Shifting makes the byte order independent of the machine: 0x0102 in 4 bytes is written 02 01 00
// 00. The cursor is left after the last byte.
void put(unsigned char*& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) *out++ = static_cast<unsigned char>(v >> (8 * i));
}

// Checks no bounds: the caller must know that `bytes` more bytes are there.
std::uint64_t get(const unsigned char*& in, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{*in++} << (8 * i);
    return v;
}

void put_boot(unsigned char*& out, const BootId& boot) {
    std::memcpy(out, boot.data(), boot.size());
    out += boot.size();
}

void get_boot(const unsigned char*& in, BootId& boot) {
    std::memcpy(boot.data(), in, boot.size());
    in += boot.size();
}

// What no run writes: a total below zero, an offset that is no number of
// seconds, an uncertainty that is none.
bool usable(const KeptReading& k) {
    // The finite test comes with the sign test because an infinite sigma would pass `> 0.0`.
    return k.stepped >= 0 && k.running >= 0 && std::isfinite(k.offset) && std::isfinite(k.sigma) && k.sigma > 0.0;
}

}  // namespace

std::size_t encode_readings(const ReadingsRecord& r, unsigned char* out) {
    // A count above 64 is cut, as the caller's buffer holds READINGS_MAX_SIZE bytes and the array
    // no more readings.
    const std::size_t count = std::min(r.count, MAX_KEPT_READINGS);
    unsigned char* const start = out;
    std::memcpy(out, MAGIC, sizeof MAGIC);
    out += sizeof MAGIC;
    put(out, VERSION, 4);
    put(out, static_cast<std::uint64_t>(r.stepped), 8);
    put(out, static_cast<std::uint64_t>(r.running), 8);
    put_boot(out, r.boot);
    put(out, static_cast<std::uint64_t>(r.monotonic), 8);
    put(out, count, 4);
    for (std::size_t i = 0; i < count; ++i) {
        const KeptReading& k = r.readings[i];
        put(out, static_cast<std::uint64_t>(k.clock), 8);
        put(out, std::bit_cast<std::uint64_t>(k.offset), 8);
        put(out, std::bit_cast<std::uint64_t>(k.sigma), 8);
        put(out, static_cast<std::uint64_t>(k.stepped), 8);
        put(out, static_cast<std::uint64_t>(k.running), 8);
        put_boot(out, k.boot);
        put(out, static_cast<std::uint64_t>(k.monotonic), 8);
        put(out, static_cast<std::uint64_t>(k.boottime), 8);
        put(out, (k.synchronised ? SYNCHRONISED : 0u) | (k.applied ? APPLIED : 0u), 1);
    }
    // The CRC is computed before put moves `out`, so it covers everything from the magic to the
    // last flags byte and not itself.
    put(out, crc32(start, static_cast<std::size_t>(out - start)), 4);
    return static_cast<std::size_t>(out - start);
}

ReadingsLoad judge_readings(const unsigned char* bytes, std::size_t size) {
    ReadingsLoad load;
    load.status = ReadingsStatus::Damaged;
    // The size comes first: 56 bytes, an empty record, are enough for the magic, version, count
    // and CRC read below.
    if (size < readings_size(0) || size > READINGS_MAX_SIZE || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0) {
        return load;
    }
    const unsigned char* in = bytes + sizeof MAGIC;
    if (get(in, 4) != VERSION) return load;
    // Read ahead through a pointer of its own, so that `in` stays at the stepped total.
    const unsigned char* count_at = bytes + COUNT_AT;
    const std::uint64_t count = get(count_at, 4);
    // The size must match exactly: 2 readings need 52 + 2 * 73 + 4 = 202 bytes. After this the
    // loop below cannot read past the end.
    if (count > MAX_KEPT_READINGS || size != readings_size(count)) return load;
    const unsigned char* crc_at = bytes + size - 4;
    if (get(crc_at, 4) != crc32(bytes, size - 4)) return load;
    // Filled in place, so a Damaged result may hold a half-read record; use it only when the
    // status is Ok.
    ReadingsRecord& r = load.record;
    r.stepped = static_cast<std::int64_t>(get(in, 8));
    r.running = static_cast<std::int64_t>(get(in, 8));
    get_boot(in, r.boot);
    r.monotonic = static_cast<std::int64_t>(get(in, 8));
    r.count = static_cast<std::size_t>(get(in, 4));
    // The monotonic clock too: a run subtracts it from its own.
    if (r.stepped < 0 || r.running < 0 || r.monotonic < 0) return load;
    for (std::size_t i = 0; i < r.count; ++i) {
        KeptReading& k = r.readings[i];
        k.clock = static_cast<std::int64_t>(get(in, 8));
        k.offset = std::bit_cast<double>(get(in, 8));
        k.sigma = std::bit_cast<double>(get(in, 8));
        k.stepped = static_cast<std::int64_t>(get(in, 8));
        k.running = static_cast<std::int64_t>(get(in, 8));
        get_boot(in, k.boot);
        k.monotonic = static_cast<std::int64_t>(get(in, 8));
        k.boottime = static_cast<std::int64_t>(get(in, 8));
        const std::uint64_t flags = get(in, 1);
        k.synchronised = (flags & SYNCHRONISED) != 0;
        k.applied = (flags & APPLIED) != 0;
        // A flag bit other than the two known ones, such as 4, condemns the whole file, as does
        // one unusable reading.
        if ((flags & ~std::uint64_t{SYNCHRONISED | APPLIED}) != 0 || !usable(k)) return load;
    }
    load.status = ReadingsStatus::Ok;
    return load;
}

ReadingsLoad load_readings(int dir_fd) {
    // One byte over the largest file, so that a longer one is seen.
    std::array<unsigned char, READINGS_MAX_SIZE + 1> bytes{};
    return load_side_file<ReadingsLoad>(dir_fd, READINGS_FILE, bytes.data(), bytes.size(),
                                        [&](std::size_t size) { return judge_readings(bytes.data(), size); });
}

SaveResult save_readings(int dir_fd, const ReadingsRecord& record) {
    std::array<unsigned char, READINGS_MAX_SIZE> bytes;
    const std::size_t size = encode_readings(record, bytes.data());
    SaveResult result;
    // The error and `replaced` are reported apart.
    result.error = replace_file(dir_fd, READINGS_FILE, NEW_READINGS_FILE, bytes.data(), size, result.replaced);
    return result;
}

int remove_readings(int dir_fd) { return remove_if_present(dir_fd, READINGS_FILE); }


void add_reading(ReadingsRecord& record, const KeptReading& reading) {
    // With 64 kept, readings 1 to 63 move down to 0 to 62 and the new one takes index 63.
    if (record.count >= MAX_KEPT_READINGS) {
        std::shift_left(record.readings.begin(), record.readings.end(), 1);
        record.count = MAX_KEPT_READINGS - 1;
    }
    record.readings[record.count++] = reading;
}

void count_run(ReadingsRecord& record, const BootId& boot, std::int64_t monotonic, std::int64_t stepped) {
    // Across a boot the old boot's clock means nothing here: this boot's
    // monotonic clock has run from zero.
    const std::int64_t ran = boot == record.boot ? std::max<std::int64_t>(monotonic - record.monotonic, 0) : monotonic;
    // In one boot, a record at 5 s and a run at 8 s add 3 s, in nanoseconds. A clock behind the
    // record's adds 0, so the total never shrinks here.
    record.running += ran;
    record.stepped += stepped;
    record.boot = boot;
    record.monotonic = monotonic;
}

}  // namespace tickwise
