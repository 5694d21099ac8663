// The side file duvavud.clocks: its format and its verdict.

#include "core/clocks_file.h"

#include <cmath>
#include <cstring>

#include "core/bytes.h"
#include "core/correction.h"

namespace tickwise {

namespace {

// Turns a clocks record into a fixed 92-byte image and back. encode_clocks and judge_clocks walk
// the same fields in the same order, with put and get moving their pointer past what they handled,
// so a field added, moved or resized in one must change in the other and in CLOCKS_SIZE. Saving
// hands the image to replace_file; loading fills a buffer and leaves the verdict to judge_clocks.
constexpr unsigned char MAGIC[4] = {'T', 'W', 'C', 'K'};
constexpr std::uint32_t VERSION = 1;

}  // namespace

std::size_t ClocksCodec::encode(const ClocksRecord& r, unsigned char* start) {
    ByteWriter out{start};
    out.raw(MAGIC, sizeof MAGIC);
    out.le(VERSION, 4);
    out.raw(r.paired.data(), r.paired.size());
    out.raw(r.boot.id.data(), r.boot.id.size());
    out.i64(r.boot.monotonic);
    out.i64(r.boot.boottime);
    out.i64(r.realtime);
    out.i64(r.running);
    out.f64(r.measured);
    out.i64(r.stepped);
    out.i64(r.stepped_total);
    out.crc();
    return out.size();
}

ClocksBytes encode_clocks(const ClocksRecord& record) {
    ClocksBytes bytes{};
    ClocksCodec::encode(record, bytes.data());
    return bytes;
}

ClocksLoad judge_clocks(const unsigned char* bytes, std::size_t size) {
    ClocksLoad load;
    load.status = FileStatus::Damaged;
    if (size < CLOCKS_SIZE || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0) return load;
    ByteReader in{bytes + sizeof MAGIC};
    if (in.le(4) != VERSION || !crc_holds(bytes, CLOCKS_SIZE)) return load;
    ClocksRecord& r = load.record;
    in.raw(r.paired.data(), r.paired.size());
    in.raw(r.boot.id.data(), r.boot.id.size());
    r.boot.monotonic = in.i64();
    r.boot.boottime = in.i64();
    r.realtime = in.i64();
    r.running = in.i64();
    r.measured = in.f64();
    r.stepped = in.i64();
    r.stepped_total = in.i64();
    // What no run writes is damage too: a step over the one-step limit, a
    // measure of the boots' RTC reads beyond it, a clock or total out of bounds.
    if (!uptime_ok(r.boot.monotonic) || !uptime_ok(r.boot.boottime) || !within(r.realtime, -CLOCK_LIMIT, CLOCK_LIMIT) ||
        !uptime_ok(r.running) || !within(r.stepped, 0, STEP_LIMIT) || !within(r.stepped_total, 0, STEPPED_LIMIT) ||
        !(std::fabs(r.measured) <= static_cast<double>(STEP_LIMIT)))
        return load;
    load.status = FileStatus::Ok;
    return load;
}

}  // namespace tickwise
