// The side file's format, its verdict, and reading and replacing it.

#include "core/clocks_file.h"

#include <bit>
#include <cstring>

#include "core/crc32.h"
#include "core/side_file.h"
#include "platform/files.h"

namespace tickwise {

namespace {

// Turns a clocks record into a fixed 92-byte image and back. encode_clocks and judge_clocks walk
// the same fields in the same order, with put and get moving their pointer past what they handled,
// so a field added, moved or resized in one must change in the other and in CLOCKS_SIZE. Saving
// hands the image to replace_file; loading fills a buffer and leaves the verdict to judge_clocks.
constexpr unsigned char MAGIC[4] = {'T', 'W', 'C', 'K'};
constexpr std::uint32_t VERSION = 1;

void put(unsigned char*& out, std::uint64_t v, int bytes) {
    // Lowest byte first, whatever the machine's own order: 300 in 4 bytes becomes 2C 01 00 00.
    for (int i = 0; i < bytes; ++i) *out++ = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t get(const unsigned char*& in, int bytes) {
    std::uint64_t v = 0;
    // Widened before the shift: a plain byte would be promoted to int, too narrow for the shifts
    // of 32 and more in an 8-byte field.
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{*in++} << (8 * i);
    return v;
}

}  // namespace

ClocksBytes encode_clocks(const ClocksRecord& r) {
    ClocksBytes bytes{};
    unsigned char* out = bytes.data();
    std::memcpy(out, MAGIC, sizeof MAGIC);
    out += sizeof MAGIC;
    put(out, VERSION, 4);
    std::memcpy(out, r.paired.data(), r.paired.size());
    out += r.paired.size();
    std::memcpy(out, r.boot.id.data(), r.boot.id.size());
    out += r.boot.id.size();
    put(out, static_cast<std::uint64_t>(r.boot.monotonic), 8);
    put(out, static_cast<std::uint64_t>(r.boot.boottime), 8);
    put(out, static_cast<std::uint64_t>(r.realtime), 8);
    put(out, static_cast<std::uint64_t>(r.running), 8);
    put(out, std::bit_cast<std::uint64_t>(r.measured), 8);
    put(out, static_cast<std::uint64_t>(r.stepped), 8);
    put(out, static_cast<std::uint64_t>(r.stepped_total), 8);
    // Has to come last: it covers the 88 bytes before it, and judge_clocks looks for it at that
    // fixed place.
    put(out, crc32(bytes.data(), CLOCKS_SIZE - 4), 4);
    return bytes;
}

ClocksLoad judge_clocks(const ClocksBytes& bytes, std::size_t size) {
    ClocksLoad load;
    // Set first, so that each early return below reports damage and not the default Failed.
    load.status = ClocksStatus::Damaged;
    const unsigned char* in = bytes.data();
    if (size < CLOCKS_SIZE || std::memcmp(in, MAGIC, sizeof MAGIC) != 0) return load;
    in += sizeof MAGIC;
    if (get(in, 4) != VERSION) return load;
    const unsigned char* crc_at = bytes.data() + CLOCKS_SIZE - 4;
    if (get(crc_at, 4) != crc32(bytes.data(), CLOCKS_SIZE - 4)) return load;
    ClocksRecord& r = load.record;
    std::memcpy(r.paired.data(), in, r.paired.size());
    in += r.paired.size();
    std::memcpy(r.boot.id.data(), in, r.boot.id.size());
    in += r.boot.id.size();
    r.boot.monotonic = static_cast<std::int64_t>(get(in, 8));
    r.boot.boottime = static_cast<std::int64_t>(get(in, 8));
    r.realtime = static_cast<std::int64_t>(get(in, 8));
    r.running = static_cast<std::int64_t>(get(in, 8));
    r.measured = std::bit_cast<double>(get(in, 8));
    r.stepped = static_cast<std::int64_t>(get(in, 8));
    r.stepped_total = static_cast<std::int64_t>(get(in, 8));
    // What no run writes is damage too.
    if (r.running < 0 || r.stepped < 0 || r.stepped_total < 0 || !(r.measured == r.measured)) return load;
    // Reached only when length, magic, version, checksum and ranges all hold; until then the
    // record may be partly filled and must not be used.
    load.status = ClocksStatus::Ok;
    return load;
}

ClocksLoad load_clocks(int dir_fd) {
    ClocksBytes bytes{};
    // The lambda takes the buffer by reference, because it is still all zeros when the lambda is
    // made.
    return load_side_file<ClocksLoad>(dir_fd, CLOCKS_FILE, bytes.data(), bytes.size(),
                                      [&](std::size_t size) { return judge_clocks(bytes, size); });
}

SaveResult save_clocks(int dir_fd, const ClocksRecord& record) {
    const ClocksBytes bytes = encode_clocks(record);
    SaveResult result;
    result.error = replace_file(dir_fd, CLOCKS_FILE, NEW_CLOCKS_FILE, bytes.data(), bytes.size(), result.replaced);
    return result;
}


}  // namespace tickwise
