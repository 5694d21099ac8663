// CRC-valid duvavud.clocks and duvavud.readings built from the input, with
// the state, the clocks, the rates and the mode it also gives, through the
// decision and the plan's file changes: no crash, no undefined behaviour, a
// step within the one-step limit, and every file a plan keeps judged usable.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bytes.h"
#include "core/correction.h"
#include "core/plan.h"

namespace {

using namespace tickwise;

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::uint64_t take(int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes && size > 0; ++i, ++data, --size) v |= std::uint64_t{*data} << (8 * i);
        return v;
    }
    float rate() {
        float f;
        const auto bits = static_cast<std::uint32_t>(take(4));
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

// What a boot's clock reads, in ns: never below zero, nor past some 73 years up.
std::int64_t clock_ns(Input& in) { return static_cast<std::int64_t>(in.take(8) >> 3); }

// A file of `magic` and version 1, `body` from the input, then its CRC.
std::size_t sealed(const char* magic, std::uint32_t version, Input& in, std::size_t body, unsigned char* out) {
    ByteWriter w{out};
    w.raw(magic, 4);
    w.le(version, 4);
    for (std::size_t i = 0; i < body; ++i) w.le(in.take(1), 1);
    w.crc();
    return w.size();
}

template <class Load>
void check_kept(const Load& load, FileId id) {
    if (load.status == FileStatus::Ok) return;
    std::fprintf(stderr, "a kept file a run reads as damaged: %s\n", file_row(id).name);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const std::uint64_t flags = in.take(1);
    Observation seen;
    seen.mode = static_cast<Observation::Mode>(flags % 4);
    const float rate = in.rate(), off_rate = in.rate();
    // The command line gives only rates in range.
    if (!(std::fabs(rate) < MAX_RATE) || !(std::fabs(off_rate) < MAX_RATE)) return 0;
    if (seen.mode == Observation::Correct) seen.rate = rate;
    if (seen.rate && (flags & 4) != 0) seen.off_rate = off_rate;
    seen.now = static_cast<std::int64_t>(in.take(5));  // some 35000 years from 1970
    seen.now_nanoseconds = static_cast<long>(in.take(4) % 1'000'000'000);
    // A record up to some 190 days before the present, or damaged.
    StateBytes state = encode_state({static_cast<std::int32_t>(seen.now - static_cast<std::int64_t>(in.take(3))), 0.0f});
    for (std::size_t i = 4; i < state.size(); ++i) state[i] = static_cast<unsigned char>(in.take(1));
    seen.state = judge_state(state.data(), state.size());
    seen.clock_synchronised = (flags & 8) != 0;
    seen.boot_error = (flags & 16) != 0 ? ENOENT : 0;
    for (unsigned char& b : seen.boot.id) b = static_cast<unsigned char>(in.take(1) % 3);
    seen.boot.monotonic = clock_ns(in);
    seen.boot.boottime = clock_ns(in);
    seen.measure_error = (flags & 32) != 0 ? 0 : ENOENT;
    seen.behind_rtc = static_cast<double>(static_cast<std::int32_t>(in.take(4))) / 1000.0;
    seen.reading = "5";
    seen.behind = true;

    unsigned char clocks[CLOCKS_SIZE];
    seen.clocks = judge_clocks(clocks, sealed("TWCK", 1, in, CLOCKS_SIZE - 12, clocks));
    static unsigned char readings[READINGS_MAX_SIZE];
    const std::size_t count = in.size / READING_SIZE % (MAX_KEPT_READINGS + 1);
    const std::size_t n = sealed("TWRD", 2, in, readings_size(count) - 12, readings);
    // The count the size gives, sealed again.
    ByteWriter count_at{readings + READINGS_HEADER_SIZE - 4};
    count_at.le(count, 4);
    ByteWriter crc{readings};
    crc.out = readings + n - 4;
    crc.le(crc32(readings, n - 4), 4);
    seen.readings = judge_readings(readings, n);

    const Plan plan = decide(seen);
    if (plan.kind == Plan::Step && (plan.seconds < 1 || plan.seconds > STEP_LIMIT)) {
        std::fprintf(stderr, "a step of %lld s\n", static_cast<long long>(plan.seconds));
        std::abort();
    }
    const FileChanges changes = file_changes(plan);
    for (std::size_t i = 0; i < changes.count; ++i) {
        const FileChange& c = changes.change[i];
        if (c.remove) continue;
        // What a run keeps, a run reads back as usable.
        switch (c.id) {
        case FileId::State: check_kept(judge_state(c.bytes.data(), c.size), c.id); break;
        case FileId::Clocks: check_kept(judge_clocks(c.bytes.data(), c.size), c.id); break;
        case FileId::Readings: check_kept(judge_readings(c.bytes.data(), c.size), c.id); break;
        }
    }
    return 0;
}
