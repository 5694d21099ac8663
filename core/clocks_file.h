#pragma once

// The side file duvavud.clocks, kept beside duvavud.dat by every correcting
// run whose boot id can be read, one rate or two: where the last run stood on
// this boot's clocks, and how the time since the last correction divides into
// running and powered-off or suspended time. duvavud.dat keeps its 8 bytes and meaning.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/state_file.h"
#include "platform/boot.h"

namespace tickwise {

inline constexpr std::size_t CLOCKS_SIZE = 92;

struct ClocksRecord {
    StateBytes paired{};             // the duvavud.dat it belongs with, byte for byte
    BootClocks boot;                 // this boot's clocks at the last run
    std::int64_t realtime = 0;       // the system clock at the last run, ns since 1970; the RTC was set to it
    std::int64_t running = 0;        // ns the machine ran since duvavud.dat's last_update
    double measured = 0.0;           // seconds the boots' reads of the RTC left behind, since last_update
    std::int64_t stepped = 0;        // seconds the correction that wrote last_update stepped
    std::int64_t stepped_total = 0;  // seconds stepped in all, since the file was first written
};

using ClocksBytes = std::array<unsigned char, CLOCKS_SIZE>;

// "TWCK", version 1, the fields little-endian, then a CRC-32 of the rest.
ClocksBytes encode_clocks(const ClocksRecord& record);

// Damaged: another magic or version, a short file, a wrong CRC, or values no
// run writes.
using ClocksLoad = Loaded<ClocksRecord>;

// The verdict on the first bytes of a side file, `size` of them read.
ClocksLoad judge_clocks(const unsigned char* bytes, std::size_t size);

struct ClocksCodec {
    static constexpr FileId ID = FileId::Clocks;
    using Record = ClocksRecord;
    using Load = ClocksLoad;
    static constexpr std::size_t READ_SIZE = CLOCKS_SIZE;
    static std::size_t encode(const ClocksRecord& record, unsigned char* out);
    static ClocksLoad judge(const unsigned char* bytes, std::size_t size) { return judge_clocks(bytes, size); }
};

}  // namespace tickwise
