// The side file duvavud.readings: its bytes, what makes it damaged, its
// replacement as the state file's, and what a reading and a run add to it.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/bytes.h"
#include "core/readings_file.h"
#include "platform/files.h"
#include "kept_files.h"
#include "scratch.h"

namespace tickwise {
namespace {

using namespace testing;

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Builds predictable records, turns them into file bytes and checks that reading those bytes gives
// the same record back, or the right refusal. Example records flow through the encoder into a byte
// vector, which a test may edit and seal again with a fresh CRC before the judge sees it. A
// fixture repeats the trip through a real directory, reached by a descriptor, to cover
// replacement, links and leftovers. The last two tests stay in memory and check how a reading and
// a run change a record. Boot identities come from a seed byte, so different seeds give different
// identities and the same seed the same one.
BootId boot_id(unsigned char seed) {
    BootId id{};
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<unsigned char>(seed + 17 * i);
    return id;
}

// Every field different from reading to reading, both flags in each pairing.
KeptReading reading(int i) {
    // All values follow from the index, so a test can rebuild the reading it expects. Flags run
    // neither, synchronised, applied, both for 0 to 3. The set total takes both signs: 0 for
    // reading 1, 5'000'000'246 for reading 2, -7'500'000'369 for reading 3.
    return {
        .clock = 1'700'000'000'000'000'000 + i * 3'600'000'000'123LL,
        .offset = (i % 2 ? -1.0 : 1.0) * (0.125 + i / 3.0),
        .sigma = 0.3 + i,
        .stepped = 5LL * i,
        .set = (i % 3 - 1) * 2'500'000'123LL * i,
        .running = 1'000'000'007LL * i,
        .boot = boot_id(static_cast<unsigned char>(i)),
        .monotonic = 2'000'000'011LL * i + 1,
        .boottime = 3'000'000'019LL * i + 2,
        .synchronised = i % 2 == 1,
        .applied = i % 4 >= 2,
    };
}

// The totals must stay at or above those of each reading, or the judge calls the file damaged. The
// largest index used here is 63, with 315 steps and 63'000'000'441 running, well below 1234 and
// 86'400'000'000'123. Raise the totals if reading() is made to grow faster.
ReadingsRecord example(std::size_t count) {
    ReadingsRecord r{
        .stepped = 1234,
        .set = -4'200'000'001,
        .running = 86'400'000'000'123,
        .boot = boot_id(0xA0),
        .monotonic = 7'200'000'000'456,
    };
    for (std::size_t i = 0; i < count; ++i) add_reading(r, reading(static_cast<int>(i)));
    return r;
}

Bytes encode(const ReadingsRecord& r) {
    // The encoder writes into a buffer of the largest size and returns the length it used; the
    // vector is then cut to that length, so its size is the file's size.
    Bytes bytes(READINGS_MAX_SIZE);
    bytes.resize(encode_readings(r, bytes.data()));
    return bytes;
}

// Comparing bit patterns is stricter than comparing doubles: 0.0 and -0.0 are equal as numbers but
// differ here, and a NaN matches itself.
std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

void expect_same(const ReadingsRecord& got, const ReadingsRecord& want) {
    EXPECT_EQ(got.stepped, want.stepped);
    EXPECT_EQ(got.set, want.set);
    EXPECT_EQ(got.running, want.running);
    EXPECT_EQ(got.boot, want.boot);
    EXPECT_EQ(got.monotonic, want.monotonic);
    // A fatal check, because the loop below indexes by the wanted count. It leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(got.count, want.count);
    for (std::size_t i = 0; i < want.count; ++i) {
        SCOPED_TRACE("reading " + std::to_string(i));
        const KeptReading& g = got.readings[i];
        const KeptReading& w = want.readings[i];
        EXPECT_EQ(g.clock, w.clock);
        EXPECT_EQ(bits(g.offset), bits(w.offset));
        EXPECT_EQ(bits(g.sigma), bits(w.sigma));
        EXPECT_EQ(g.stepped, w.stepped);
        EXPECT_EQ(g.set, w.set);
        EXPECT_EQ(g.running, w.running);
        EXPECT_EQ(g.boot, w.boot);
        EXPECT_EQ(g.monotonic, w.monotonic);
        EXPECT_EQ(g.boottime, w.boottime);
        EXPECT_EQ(g.synchronised, w.synchronised);
        EXPECT_EQ(g.applied, w.applied);
    }
}

// Reads n bytes, at most 8, lowest first. Each byte is widened to 64 bits before the shift, since
// as a plain int it could not be shifted by up to 56.
std::uint64_t get_le(const Bytes& b, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t{b[at + i]} << (8 * i);
    return v;
}

// Writes the low n bytes of v in place and leaves the CRC stale, so callers that want the change
// itself judged must reseal afterwards. A count of 65 over 4 bytes becomes 65, 0, 0, 0.
void put_le(Bytes& b, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A changed file given a right CRC again, so that only the change is judged.
void reseal(Bytes& b) { put_le(b, b.size() - 4, crc32(b.data(), b.size() - 4), 4); }

TEST(ReadingsFile, ReadsBackFieldForField) {
    // No readings, one, and a full record: the two ends of the range and the smallest file with a
    // reading in it.
    for (std::size_t count : {0u, 1u, 64u}) {
        SCOPED_TRACE(std::to_string(count) + " readings");
        const ReadingsRecord r = example(count);
        const Bytes bytes = encode(r);
        EXPECT_EQ(bytes.size(), readings_size(count));
        const ReadingsLoad back = judge_readings(bytes.data(), bytes.size());
        ASSERT_EQ(back.status, FileStatus::Ok);
        expect_same(back.record, r);
    }
}

// The layout a later version must still read.
TEST(ReadingsFile, IsLittleEndianWithTheIeeeCrcLast) {
    // The nine digits are the usual check input for the IEEE CRC-32. The length 9 leaves out the
    // literal's closing zero byte.
    const unsigned char check[] = "123456789";
    EXPECT_EQ(crc32(check, 9), 0xCBF43926u);
    const Bytes b = encode(example(2));
    // The length 8 is given because the version's upper bytes are zero, and a string built without
    // it would end at the first of them.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), std::string("TWRD\x02\x00\x00\x00", 8));
    EXPECT_EQ(get_le(b, 8, 8), 1234u);                    // stepped
    // get_le returns an unsigned value, so the negative total is compared in its two's complement
    // form.
    EXPECT_EQ(get_le(b, 16, 8), static_cast<std::uint64_t>(std::int64_t{-4'200'000'001}));  // set, ns
    EXPECT_EQ(get_le(b, 24, 8), 86'400'000'000'123u);     // running
    EXPECT_EQ(get_le(b, 48, 8), 7'200'000'000'456u);      // monotonic
    EXPECT_EQ(get_le(b, 56, 4), 2u);                      // count
    const std::size_t second = READINGS_HEADER_SIZE + READING_SIZE;
    EXPECT_EQ(get_le(b, second, 8), static_cast<std::uint64_t>(reading(1).clock));
    EXPECT_EQ(get_le(b, second + 8, 8), bits(reading(1).offset));
    EXPECT_EQ(get_le(b, second + 24, 8), 5u);             // stepped
    EXPECT_EQ(get_le(b, second + 32, 8), 0u);             // set
    // The flags share the last byte of a reading. Reading 1 is synchronised but not applied, which
    // sets the lowest bit alone.
    EXPECT_EQ(b[second + READING_SIZE - 1], 1u);          // synchronised, not applied
    EXPECT_EQ(get_le(b, b.size() - 4, 4), crc32(b.data(), b.size() - 4));
}

// A file of version 1, before the set totals: read with them 0, and written
// again as version 2, every other field as it was.
TEST(ReadingsFile, ReadsVersionOneWithNoSets) {
    // Sets are cleared before encoding because version 1 cannot carry them. The record and its
    // version 2 bytes then serve as the expected results for the converted file.
    ReadingsRecord r = example(2);
    r.set = 0;
    for (KeptReading& k : r.readings) k.set = 0;
    const Bytes now = encode(r);
    // Version 1: the same fields without the header's set (at 16) and each reading's (at 32 in it).
    Bytes old(now.begin(), now.begin() + 16);
    // Continues at byte 24, which drops the 8 bytes of the set total at 16 and moves every later
    // header field down by 8.
    old.insert(old.end(), now.begin() + 24, now.begin() + READINGS_HEADER_SIZE);
    for (std::size_t i = 0; i < r.count; ++i) {
        const auto at = now.begin() + static_cast<std::ptrdiff_t>(READINGS_HEADER_SIZE + i * READING_SIZE);
        old.insert(old.end(), at, at + 32);
        old.insert(old.end(), at + 40, at + READING_SIZE);
    }
    // Room for the CRC must be there before resealing, which overwrites the last four bytes
    // whatever they hold.
    old.resize(old.size() + 4);
    put_le(old, 4, 1, 4);
    reseal(old);
    ASSERT_EQ(old.size(), readings_size_v1(2));
    const ReadingsLoad back = judge_readings(old.data(), old.size());
    ASSERT_EQ(back.status, FileStatus::Ok);
    expect_same(back.record, r);
    EXPECT_EQ(encode(back.record), now);
    // Its count is where version 1 keeps it.
    put_le(old, 48, 3, 4);
    // The count sits at 48, not 56, once the header has lost its 8 bytes. Claiming 3 readings over
    // bytes for 2 must fail, and the fresh CRC makes sure it is the count that is judged.
    reseal(old);
    EXPECT_EQ(judge_readings(old.data(), old.size()).status, FileStatus::Damaged);
}

// One way to spoil a good file. Either function may be left null, in which case that stage is
// skipped.
struct Damage {
    const char* what;
    void (*record)(ReadingsRecord&) = nullptr;  // spoiled before encoding
    void (*bytes)(Bytes&) = nullptr;            // or after
};

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Each entry is applied to a fresh example of three readings. Byte edits that keep the length are
// resealed, so the CRC cannot be what gives them away. Values sit just past a limit where there is
// one: a reading's 1235 steps against the file's 1234, or a flag byte of 5 where 1 was written.
const Damage DAMAGES[] = {
    {.what = "empty", .bytes = [](Bytes& b) { b.clear(); }},
    {.what = "header only", .bytes = [](Bytes& b) { b.resize(READINGS_HEADER_SIZE); }},
    {.what = "one byte short", .bytes = [](Bytes& b) { b.pop_back(); }},
    {.what = "one byte over", .bytes = [](Bytes& b) { b.push_back(0); }},
    {.what = "one byte over, resealed", .bytes = [](Bytes& b) { b.insert(b.end() - 4, 0); reseal(b); }},
    {.what = "count below the size", .bytes = [](Bytes& b) { put_le(b, 56, 2, 4); reseal(b); }},
    {.what = "count above the size", .bytes = [](Bytes& b) { put_le(b, 56, 4, 4); reseal(b); }},
    {.what = "65 readings",
     .bytes = [](Bytes& b) {
         // Copied out first, since a vector cannot safely insert a range of itself. The cut drops
         // the CRC, 62 copies bring 3 readings to 65, and four bytes are added for a new CRC. Size
         // and count then agree, leaving the limit of 64 as the one thing broken.
         const Bytes first(b.begin() + READINGS_HEADER_SIZE, b.begin() + READINGS_HEADER_SIZE + READING_SIZE);
         b.resize(READINGS_HEADER_SIZE + 3 * READING_SIZE);
         for (int i = 3; i < 65; ++i) b.insert(b.end(), first.begin(), first.end());
         b.resize(b.size() + 4);
         put_le(b, 56, 65, 4);
         reseal(b);
     }},
    {.what = "count 2^32 - 1", .bytes = [](Bytes& b) { put_le(b, 56, 0xFFFFFFFFu, 4); reseal(b); }},
    {.what = "another magic", .bytes = [](Bytes& b) { b[3] = 'K'; reseal(b); }},
    {.what = "version 0", .bytes = [](Bytes& b) { put_le(b, 4, 0, 4); reseal(b); }},
    {.what = "version 3", .bytes = [](Bytes& b) { put_le(b, 4, 3, 4); reseal(b); }},
    // Version 2's bytes are not version 1's.
    {.what = "version 1", .bytes = [](Bytes& b) { put_le(b, 4, 1, 4); reseal(b); }},
    {.what = "an unknown flag", .bytes = [](Bytes& b) { b[READINGS_HEADER_SIZE + 2 * READING_SIZE - 1] |= 4; reseal(b); }},
    {.what = "negative stepped", .record = [](ReadingsRecord& r) { r.stepped = -1; }},
    {.what = "negative running", .record = [](ReadingsRecord& r) { r.running = -1; }},
    {.what = "negative monotonic", .record = [](ReadingsRecord& r) { r.monotonic = -1; }},
    {.what = "a reading's negative stepped", .record = [](ReadingsRecord& r) { r.readings[1].stepped = -1; }},
    {.what = "a reading's negative running", .record = [](ReadingsRecord& r) { r.readings[2].running = -5; }},
    {.what = "NaN offset", .record = [](ReadingsRecord& r) { r.readings[2].offset = NaN; }},
    {.what = "infinite offset", .record = [](ReadingsRecord& r) { r.readings[0].offset = INF; }},
    {.what = "minus infinite offset", .record = [](ReadingsRecord& r) { r.readings[1].offset = -INF; }},
    {.what = "zero sigma", .record = [](ReadingsRecord& r) { r.readings[2].sigma = 0.0; }},
    {.what = "minus zero sigma", .record = [](ReadingsRecord& r) { r.readings[0].sigma = -0.0; }},
    {.what = "negative sigma", .record = [](ReadingsRecord& r) { r.readings[1].sigma = -0.3; }},
    {.what = "NaN sigma", .record = [](ReadingsRecord& r) { r.readings[2].sigma = NaN; }},
    {.what = "infinite sigma", .record = [](ReadingsRecord& r) { r.readings[0].sigma = INF; }},
    // An uncertainty no reading takes: it would weigh past what the fit holds.
    {.what = "sigma under a hundredth", .record = [](ReadingsRecord& r) { r.readings[0].sigma = 1e-160; }},
    {.what = "offset over a day", .record = [](ReadingsRecord& r) { r.readings[1].offset = 86400.5; }},
    {.what = "a reading's steps beyond the file's", .record = [](ReadingsRecord& r) { r.readings[2].stepped = r.stepped + 1; }},
    {.what = "a reading's running beyond the file's", .record = [](ReadingsRecord& r) { r.readings[2].running = r.running + 1; }},
    {.what = "steps past the bound", .record = [](ReadingsRecord& r) { r.stepped = STEPPED_LIMIT + 1; }},
    {.what = "sets past the bound", .record = [](ReadingsRecord& r) { r.set = -SET_LIMIT - 1; }},
    {.what = "a reading's sets past the bound", .record = [](ReadingsRecord& r) { r.readings[1].set = SET_LIMIT + 1; }},
    {.what = "a clock before 1970", .record = [](ReadingsRecord& r) { r.readings[0].clock = -1; }},
    {.what = "an uptime past the bound", .record = [](ReadingsRecord& r) { r.readings[0].boottime = UPTIME_LIMIT + 1; }},
};

TEST(ReadingsFile, WhatNoRunWritesIsDamage) {
    const Bytes good = encode(example(3));
    // The unspoiled file has to pass, or every damage below could be reported for some unrelated
    // reason.
    ASSERT_EQ(judge_readings(good.data(), good.size()).status, FileStatus::Ok);
    for (std::size_t at : {0u, 3u, 4u, 8u, 20u, 40u, 48u, 52u, 60u, 124u, 150u, 200u, 226u, 270u, 274u}) {
        Bytes bytes = good;
        // Not resealed, so the CRC must catch even a change that leaves a believable value:
        // flipping the low bit of byte 8 turns 1234 steps into 1235.
        bytes[at] ^= 0x01;
        EXPECT_EQ(judge_readings(bytes.data(), bytes.size()).status, FileStatus::Damaged) << "byte " << at;
    }
    for (const Damage& d : DAMAGES) {
        ReadingsRecord r = example(3);
        // The order matters: a record change has to come before encoding, a byte change after it.
        if (d.record) d.record(r);
        Bytes bytes = encode(r);
        if (d.bytes) d.bytes(bytes);
        EXPECT_EQ(judge_readings(bytes.data(), bytes.size()).status, FileStatus::Damaged) << d.what;
    }
}

// Gives each test its own scratch directory and an open descriptor on it, through which files are
// loaded, saved and removed. The descriptor is closed in TearDown, before the directory member is
// destroyed.
class ReadingsDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_fd_ = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(dir_fd_, 0);
    }
    void TearDown() override { close(dir_fd_); }
    fs::path at(const char* name) const { return dir_.path() / name; }
    testing::Scratch dir_;
    int dir_fd_ = -1;
};

TEST_F(ReadingsDir, IsSavedWholeAndReplacedWhole) {
    EXPECT_EQ(testing::load_in<ReadingsCodec>(dir_fd_).status, FileStatus::Missing);
    // Going from long to short would show any tail of the earlier file left behind, both in the
    // file size and as damage on loading.
    for (std::size_t count : {64u, 1u, 0u}) {  // each save shorter than the last
        SCOPED_TRACE(std::to_string(count) + " readings");
        const ReadingsRecord r = example(count);
        const SaveResult saved = testing::save_in<ReadingsCodec>(dir_fd_, r);
        ASSERT_EQ(saved.error, 0);
        EXPECT_TRUE(saved.replaced);
        // The final name must be the only one left, so a save may not leave its temporary file in
        // the directory.
        EXPECT_EQ(dir_.names(), std::vector<std::string>{READINGS_FILE});
        EXPECT_EQ(fs::file_size(at(READINGS_FILE)), readings_size(count));
        const ReadingsLoad back = testing::load_in<ReadingsCodec>(dir_fd_);
        ASSERT_EQ(back.status, FileStatus::Ok);
        expect_same(back.record, r);
    }
}

// The largest file with a byte more is no file a run wrote.
TEST_F(ReadingsDir, AFileLongerThanItsCountIsDamaged) {
    const Bytes bytes = encode(example(MAX_KEPT_READINGS));
    // The first bytes are a complete file with a right CRC, so a loader that stopped reading at
    // the full length would accept it. The extra byte has to be noticed.
    dir_.write(READINGS_FILE, std::string(bytes.begin(), bytes.end()) + "x");
    EXPECT_EQ(testing::load_in<ReadingsCodec>(dir_fd_).status, FileStatus::Damaged);
}

// Something other than a plain file of its own, put at the path the loader opens. The links point
// at elsewhere; the FIFO and the directory ignore it.
struct NotItsOwn {
    const char* what;
    void (*make)(const fs::path& file, const fs::path& elsewhere);
};

TEST_F(ReadingsDir, ALinkOrAFifoIsRefusedUnread) {
    const Bytes good = encode(example(2));
    for (const NotItsOwn& k : {
             NotItsOwn{.what = "symbolic link", .make = [](const fs::path& f, const fs::path& e) { fs::create_symlink(e, f); }},
             NotItsOwn{.what = "hard link", .make = [](const fs::path& f, const fs::path& e) { fs::create_hard_link(e, f); }},
             NotItsOwn{.what = "FIFO", .make = [](const fs::path& f, const fs::path&) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }},
             NotItsOwn{.what = "directory", .make = [](const fs::path& f, const fs::path&) { fs::create_directory(f); }}}) {
        // The target holds a valid file, so following a link would give Ok. Refused therefore
        // shows that the kind of file was judged, not its contents.
        dir_.write("elsewhere", std::string(good.begin(), good.end()));
        k.make(at(READINGS_FILE), at("elsewhere"));
        // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
        alarm(10);  // a read that blocks ends the tests instead of hanging them
        EXPECT_EQ(testing::load_in<ReadingsCodec>(dir_fd_).status, FileStatus::Refused) << k.what;
        alarm(0);
        // Removing a symbolic link removes the link and not its target, so both names are cleared
        // and the next case starts empty.
        fs::remove(at(READINGS_FILE));
        fs::remove(at("elsewhere"));
    }
}

TEST_F(ReadingsDir, ForgettingAndLeftoversRemoveTheirFileOnly) {
    EXPECT_EQ(remove_if_present(dir_fd_, READINGS_FILE), 0);  // none: no error
    EXPECT_EQ(remove_if_present(dir_fd_, NEW_READINGS_FILE), 0);
    ASSERT_EQ(testing::save_in<ReadingsCodec>(dir_fd_, example(3)).error, 0);
    // Stands for a save cut short: a partial new file beside a good one. Removing it must leave
    // the good file loadable.
    dir_.write(NEW_READINGS_FILE, "half");
    EXPECT_EQ(remove_if_present(dir_fd_, NEW_READINGS_FILE), 0);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{READINGS_FILE});
    EXPECT_EQ(testing::load_in<ReadingsCodec>(dir_fd_).status, FileStatus::Ok);
    EXPECT_EQ(remove_if_present(dir_fd_, READINGS_FILE), 0);
    EXPECT_TRUE(dir_.names().empty());
}

TEST(ReadingsAdd, KeepsTheNewestSixtyFourInOrder) {
    ReadingsRecord r;
    for (int i = 0; i < 65; ++i) {
        add_reading(r, reading(i));
        // Fatal because the next line indexes with count - 1, which would wrap around if the count
        // were 0.
        ASSERT_EQ(r.count, std::min<std::size_t>(i + 1, MAX_KEPT_READINGS));
        EXPECT_EQ(r.readings[r.count - 1].clock, reading(i).clock);
    }
    // The 65th reading pushes out reading 0 and moves the rest down one place, so slot 0 holds
    // reading 1 and slot 63 holds reading 64.
    for (std::size_t j = 0; j < MAX_KEPT_READINGS; ++j) EXPECT_EQ(r.readings[j].clock, reading(int(j) + 1).clock) << j;
    EXPECT_EQ(bits(r.readings[0].offset), bits(reading(1).offset));
    EXPECT_EQ(r.readings[0].boot, reading(1).boot);
}

// The record_ fields are what the file held before the run; boot, monotonic and stepped are what
// the run passes in.
struct RunCase {
    const char* what;
    BootId record_boot;
    std::int64_t record_monotonic;
    BootId boot;
    std::int64_t monotonic;
    std::int64_t stepped;
    std::int64_t ran;  // what the run adds to running
};

// On the same boot the run adds the monotonic difference: 8'000'000'123 less 5'000'000'000 gives
// 3'000'000'123. A difference below zero adds nothing. On another boot the old value has no
// meaning, so the whole new monotonic time is added, 2'000'000'000 in the third case. A new file's
// all-zero boot matches no real one and is counted the same way.
TEST(ReadingsCountRun, AddsTheRunningTimeOnThisBootAndTheSteps) {
    const BootId a = boot_id(1), b = boot_id(2);
    for (const RunCase& k : {
             RunCase{.what = "same boot", .record_boot = a, .record_monotonic = 5'000'000'000, .boot = a,
                     .monotonic = 8'000'000'123, .stepped = 2, .ran = 3'000'000'123},
             RunCase{.what = "same boot, same instant", .record_boot = a, .record_monotonic = 5'000'000'000, .boot = a,
                     .monotonic = 5'000'000'000, .stepped = 0, .ran = 0},
             RunCase{.what = "a new boot", .record_boot = a, .record_monotonic = 9'000'000'000, .boot = b,
                     .monotonic = 2'000'000'000, .stepped = 40, .ran = 2'000'000'000},
             RunCase{.what = "monotonic going backwards", .record_boot = a, .record_monotonic = 8'000'000'000,
                     .boot = a, .monotonic = 5'000'000'000, .stepped = 1, .ran = 0},
             RunCase{.what = "a new file", .record_boot = {}, .record_monotonic = 0, .boot = b,
                     .monotonic = 4'000'000'000, .stepped = 0, .ran = 4'000'000'000}}) {
        ReadingsRecord r = example(2);
        r.boot = k.record_boot;
        r.monotonic = k.record_monotonic;
        const ReadingsRecord before = r;
        count_run(r, k.boot, k.monotonic, k.stepped);
        EXPECT_EQ(r.running, before.running + k.ran) << k.what;
        EXPECT_EQ(r.stepped, before.stepped + k.stepped) << k.what;
        EXPECT_EQ(r.boot, k.boot) << k.what;
        // The new instant is stored even when it went backwards, so the next run is measured from
        // it.
        EXPECT_EQ(r.monotonic, k.monotonic) << k.what;
        // Counting a run changes the totals but adds no reading.
        EXPECT_EQ(r.count, before.count) << k.what;
    }
}

}  // namespace
}  // namespace tickwise
