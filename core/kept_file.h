#pragma once

// What every kept file shares: its id, the one status a read of it ends in,
// why one is refused, and what a replace of it did.

#include <cstddef>
#include <cstdint>

namespace tickwise {

enum class FileId : unsigned char { State, Clocks, Readings };
inline constexpr std::size_t FILE_COUNT = 3;

// Missing: not there, a first run. Damaged: what no run writes, to be
// replaced or forgotten. Refused: not a plain file of its own, never read
// and never replaced. Failed: there, but it cannot be opened or read.
enum class FileStatus { Ok, Missing, Damaged, Refused, Failed };

// Why a file is Refused.
enum class FileRefusal {
    None,
    SymbolicLink,  // never followed
    NotRegular,    // a FIFO, a device, a directory
    // A save replaces this name only: the other names would keep the old
    // record, and a run there would apply the same correction again.
    HardLinks
};

// A file as judged by its format: the record when Ok; `damage` says why it is
// Damaged where the format tells more than that.
template <class Record, class Damage = bool>
struct Loaded {
    FileStatus status = FileStatus::Failed;
    Record record;
    FileRefusal refused = FileRefusal::None;  // when Refused
    Damage damage{};                          // when Damaged
    int error = 0;                            // errno, when Failed
};

// Bounds of what a run writes, beyond which a field is damage: a run adds
// and subtracts these, and within them it never overflows. Totals are held
// at their bound, reached only after decades.
inline constexpr std::int64_t CLOCK_LIMIT = std::int64_t{1} << 62;    // ns since 1970: to 2116
inline constexpr std::int64_t UPTIME_LIMIT = std::int64_t{1} << 61;   // ns run or up: some 73 years
inline constexpr std::int64_t STEPPED_LIMIT = std::int64_t{1} << 30;  // seconds stepped in all: some 34 years

constexpr bool within(std::int64_t v, std::int64_t low, std::int64_t high) { return v >= low && v <= high; }
constexpr bool clock_ok(std::int64_t ns) { return within(ns, 0, CLOCK_LIMIT); }
constexpr bool uptime_ok(std::int64_t ns) { return within(ns, 0, UPTIME_LIMIT); }
// A total grown by `more` (within its bound), held at `limit`.
constexpr std::int64_t held(std::int64_t total, std::int64_t more, std::int64_t limit) {
    return more >= limit - total ? limit : total + more;
}

struct SaveResult {
    int error = 0;          // errno of the step that failed, 0 when saved
    bool replaced = false;  // the new file took the old one's place
};

}  // namespace tickwise
