// The readings' side file: its format, its verdict, and what a reading and a
// correcting run add to it.

#include "core/readings_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/bytes.h"
#include "core/rate_fit.h"
#include "core/reading_text.h"
#include "core/units.h"

namespace tickwise {

// Turns a ReadingsRecord into a fixed little-endian layout and back, and saves or loads it as one
// whole file. encode_readings and judge_readings walk the same fields in the same order with a
// moving cursor, so a change in one needs the same change in the other and in READINGS_HEADER_SIZE
// or READING_SIZE. add_reading and count_run touch only the record in memory; their changes reach
// the disk through save_readings.
static_assert(MAX_KEPT_READINGS == MAX_READINGS, "the file keeps what the fit takes");

namespace {

constexpr unsigned char MAGIC[4] = {'T', 'W', 'R', 'D'};
constexpr std::uint32_t VERSION = 2;
constexpr std::uint32_t VERSION_1 = 1;  // without the set totals
constexpr unsigned SYNCHRONISED = 1u;
constexpr unsigned APPLIED = 2u;

// What no run writes: totals beyond the file's own at a later run, an
// offset over a day (a reading refuses one), an uncertainty a reading
// refuses, a clock out of bounds.
bool usable(const KeptReading& k, const ReadingsRecord& r) {
    return within(k.stepped, 0, r.stepped) && within(k.set, -SET_LIMIT, SET_LIMIT) &&
           within(k.running, 0, r.running) && clock_ok(k.clock) &&
           uptime_ok(k.monotonic) && uptime_ok(k.boottime) &&
           std::fabs(k.offset) <= static_cast<double>(SECONDS_A_DAY) && k.sigma >= MIN_SIGMA && k.sigma <= MAX_SIGMA;
}

}  // namespace

std::size_t encode_readings(const ReadingsRecord& r, unsigned char* start) {
    const std::size_t count = std::min(r.count, MAX_KEPT_READINGS);
    ByteWriter out{start};
    out.raw(MAGIC, sizeof MAGIC);
    out.le(VERSION, 4);
    out.i64(r.stepped);
    out.i64(r.set);
    out.i64(r.running);
    out.raw(r.boot.data(), r.boot.size());
    out.i64(r.monotonic);
    out.le(count, 4);
    for (std::size_t i = 0; i < count; ++i) {
        const KeptReading& k = r.readings[i];
        out.i64(k.clock);
        out.f64(k.offset);
        out.f64(k.sigma);
        out.i64(k.stepped);
        out.i64(k.set);
        out.i64(k.running);
        out.raw(k.boot.data(), k.boot.size());
        out.i64(k.monotonic);
        out.i64(k.boottime);
        out.le((k.synchronised ? SYNCHRONISED : 0u) | (k.applied ? APPLIED : 0u), 1);
    }
    out.crc();
    return out.size();
}

ReadingsLoad judge_readings(const unsigned char* bytes, std::size_t size) {
    ReadingsLoad load;
    load.status = FileStatus::Damaged;
    if (size < readings_size_v1(0) || size > READINGS_MAX_SIZE || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0) {
        return load;
    }
    ByteReader in{bytes + sizeof MAGIC};
    const std::uint64_t version = in.le(4);
    if (version != VERSION && version != VERSION_1) return load;
    const bool with_sets = version == VERSION;
    const std::size_t header = with_sets ? READINGS_HEADER_SIZE : READINGS_HEADER_SIZE_V1;
    const std::uint64_t count = ByteReader{bytes + header - 4}.le(4);
    if (count > MAX_KEPT_READINGS || size != (with_sets ? readings_size(count) : readings_size_v1(count)) ||
        !crc_holds(bytes, size))
        return load;
    ReadingsRecord& r = load.record;
    r.stepped = in.i64();
    if (with_sets) r.set = in.i64();
    r.running = in.i64();
    in.raw(r.boot.data(), r.boot.size());
    r.monotonic = in.i64();
    r.count = static_cast<std::size_t>(in.le(4));
    // The monotonic clock too: a run subtracts it from its own.
    if (!within(r.stepped, 0, STEPPED_LIMIT) || !within(r.set, -SET_LIMIT, SET_LIMIT) || !uptime_ok(r.running) ||
        !uptime_ok(r.monotonic))
        return load;
    for (std::size_t i = 0; i < r.count; ++i) {
        KeptReading& k = r.readings[i];
        k.clock = in.i64();
        k.offset = in.f64();
        k.sigma = in.f64();
        k.stepped = in.i64();
        if (with_sets) k.set = in.i64();
        k.running = in.i64();
        in.raw(k.boot.data(), k.boot.size());
        k.monotonic = in.i64();
        k.boottime = in.i64();
        const std::uint64_t flags = in.le(1);
        k.synchronised = (flags & SYNCHRONISED) != 0;
        k.applied = (flags & APPLIED) != 0;
        if ((flags & ~std::uint64_t{SYNCHRONISED | APPLIED}) != 0 || !usable(k, r)) return load;
    }
    load.status = FileStatus::Ok;
    return load;
}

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
    record.running = held(record.running, ran, UPTIME_LIMIT);
    record.stepped = held(record.stepped, stepped, STEPPED_LIMIT);
    record.boot = boot;
    record.monotonic = monotonic;
}

void count_set(ReadingsRecord& record, std::int64_t nanoseconds) {
    // Both within SET_LIMIT: the sum cannot overflow.
    record.set = std::clamp(record.set + nanoseconds, -SET_LIMIT, SET_LIMIT);
}

}  // namespace tickwise
