#pragma once

// The side file duvavud.readings, kept beside duvavud.dat once the user gives
// a reading of a trusted clock: the readings, oldest first, and what the
// correcting runs have stepped and run since the file was started, so a fit
// can add tickwise's own steps back. duvavud.dat keeps its 8 bytes and meaning.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/state_file.h"
#include "core/units.h"
#include "platform/boot.h"

namespace tickwise {

inline constexpr std::size_t MAX_KEPT_READINGS = 64;  // the fit's MAX_READINGS

struct KeptReading {
    std::int64_t clock = 0;      // the machine's clock at the reading, ns since 1970
    double offset = 0.0;         // seconds the clock was behind true time; negative when ahead
    double sigma = 0.0;          // its uncertainty, seconds
    std::int64_t stepped = 0;    // the file's stepped total at the reading, seconds
    std::int64_t set = 0;        // the file's set total at the reading, ns
    std::int64_t running = 0;    // the file's running total at the reading, ns
    BootId boot{};               // this boot's id at the reading
    std::int64_t monotonic = 0;  // CLOCK_MONOTONIC at the reading, ns
    std::int64_t boottime = 0;   // CLOCK_BOOTTIME at the reading, ns
    bool synchronised = false;   // an NTP service kept the clock at the reading
    bool applied = false;        // its offset has been owed to a correcting run
};

struct ReadingsRecord {
    std::int64_t stepped = 0;    // seconds tickwise has stepped since the file was started
    std::int64_t set = 0;        // ns --set has moved the clock since the file was started; negative: back
    std::int64_t running = 0;    // ns the machine ran since the file was started, as the runs counted it
    BootId boot{};               // the boot of the last run that counted
    std::int64_t monotonic = 0;  // its CLOCK_MONOTONIC, ns
    std::size_t count = 0;       // readings kept, oldest first
    std::array<KeptReading, MAX_KEPT_READINGS> readings{};
};

// The most --set moves the clock in all, either way, ns: the stepped total's bound.
inline constexpr std::int64_t SET_LIMIT = nanoseconds_of(STEPPED_LIMIT);

// What tickwise has moved the clock by, its steps and its sets, in all or up
// to a reading; ns.
constexpr std::int64_t moved(const ReadingsRecord& r) { return nanoseconds_of(r.stepped) + r.set; }
constexpr std::int64_t moved(const KeptReading& k) { return nanoseconds_of(k.stepped) + k.set; }

// "TWRD", version 2, the header's fields and the count, then `count` readings
// of READING_SIZE bytes, all little-endian (doubles as their IEEE bits), then
// a CRC-32 of everything before it. Version 1, without the set totals (8
// bytes fewer in the header and in each reading), is read with them 0 and
// written as version 2.
inline constexpr std::size_t READINGS_HEADER_SIZE = 60;
inline constexpr std::size_t READING_SIZE = 81;
inline constexpr std::size_t READINGS_HEADER_SIZE_V1 = 52;
inline constexpr std::size_t READING_SIZE_V1 = 73;

constexpr std::size_t readings_size(std::size_t count) { return READINGS_HEADER_SIZE + count * READING_SIZE + 4; }
constexpr std::size_t readings_size_v1(std::size_t count) {
    return READINGS_HEADER_SIZE_V1 + count * READING_SIZE_V1 + 4;
}

inline constexpr std::size_t READINGS_MAX_SIZE = readings_size(MAX_KEPT_READINGS);

// Writes the record to `out`, READINGS_MAX_SIZE bytes, and returns the bytes
// written: readings_size(record.count).
std::size_t encode_readings(const ReadingsRecord& record, unsigned char* out);

// Damaged: another magic or version, a size the count does not give, a wrong
// CRC, more than MAX_KEPT_READINGS readings, or values no run writes.
using ReadingsLoad = Loaded<ReadingsRecord>;

// The verdict on a whole side file of `size` bytes.
ReadingsLoad judge_readings(const unsigned char* bytes, std::size_t size);

struct ReadingsCodec {
    static constexpr FileId ID = FileId::Readings;
    using Record = ReadingsRecord;
    using Load = ReadingsLoad;
    // One byte over the largest file, so that a longer one is seen.
    static constexpr std::size_t READ_SIZE = READINGS_MAX_SIZE + 1;
    static std::size_t encode(const ReadingsRecord& record, unsigned char* out) { return encode_readings(record, out); }
    static ReadingsLoad judge(const unsigned char* bytes, std::size_t size) { return judge_readings(bytes, size); }
};

// Keeps a new reading last; when the record is full the oldest goes.
void add_reading(ReadingsRecord& record, const KeptReading& reading);

// Adds a correcting run's share: what the machine ran since the last run
// that counted (all of this boot's monotonic time after a new boot), and the
// seconds this run stepped. The run's boot and monotonic clock become the
// record's.
void count_run(ReadingsRecord& record, const BootId& boot, std::int64_t monotonic, std::int64_t stepped);

// Adds a set of the clock by `nanoseconds` (negative: back) to the set total,
// held within SET_LIMIT either way.
void count_set(ReadingsRecord& record, std::int64_t nanoseconds);

}  // namespace tickwise
