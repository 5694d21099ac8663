// The side file duvavud.clocks: its bytes, what makes it damaged, and its
// replacement, as the state file's.

#include <gtest/gtest.h>

#include <cmath>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "core/clocks_file.h"
#include "kept_files.h"
#include "scratch.h"

namespace tickwise {
namespace {

using namespace testing;

namespace fs = std::filesystem;

// Takes one made-up record through its encoded form and back, then spoils it to see what is judged
// damaged. The tests of the bytes run in memory, from encode_clocks to judge_clocks; the last one
// saves and loads through a directory descriptor its fixture holds open. All start from the record
// built here, so its values must stay inside the bounds judge_clocks enforces.
ClocksRecord example() {
    ClocksRecord r;
    r.paired = encode_state({821822400, 0.25f});
    for (std::size_t i = 0; i < r.boot.id.size(); ++i) r.boot.id[i] = static_cast<unsigned char>(0xA0 + i);
    r.boot.monotonic = 3'600'000'000'123;
    r.boot.boottime = 7'200'000'000'456;
    r.realtime = 821'822'400'120'000'000;
    r.running = 86'400'000'000'000;
    r.measured = -0.375;
    r.stepped = 15;
    r.stepped_total = 1234;
    return r;
}

TEST(ClocksFile, ReadsBackFieldForField) {
    const ClocksRecord r = example();
    const ClocksBytes bytes = encode_clocks(r);
    // The length 8 is given because the literal holds zero bytes: without it the string would stop
    // after \x01, at five characters.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), std::string("TWCK\x01\x00\x00\x00", 8));
    const ClocksLoad back = judge_clocks(bytes.data(), bytes.size());
    ASSERT_EQ(back.status, FileStatus::Ok);
    EXPECT_EQ(back.record.paired, r.paired);
    EXPECT_EQ(back.record.boot.id, r.boot.id);
    EXPECT_EQ(back.record.boot.monotonic, r.boot.monotonic);
    EXPECT_EQ(back.record.boot.boottime, r.boot.boottime);
    EXPECT_EQ(back.record.realtime, r.realtime);
    EXPECT_EQ(back.record.running, r.running);
    EXPECT_EQ(back.record.measured, r.measured);
    EXPECT_EQ(back.record.stepped, r.stepped);
    EXPECT_EQ(back.record.stepped_total, r.stepped_total);
}

// Any byte changed, a short file, another version, what no run writes: damaged.
TEST(ClocksFile, ChangedBytesAreDamage) {
    const ClocksBytes good = encode_clocks(example());
    for (std::size_t at : {0u, 4u, 8u, 20u, 40u, 70u, 87u, 88u, 91u}) {
        // A fresh copy each round, so one flipped bit is all that differs from a good record; at
        // byte 4 it turns the 1 into 0.
        ClocksBytes bytes = good;
        bytes[at] ^= 0x01;
        EXPECT_EQ(judge_clocks(bytes.data(), bytes.size()).status, FileStatus::Damaged) << "byte " << at;
    }
    EXPECT_EQ(judge_clocks(good.data(), good.size() - 1).status, FileStatus::Damaged);
    // What no run writes, though its CRC holds.
    struct Row {
        const char* what;
        void (*change)(ClocksRecord&);
    };
    for (const Row& k : {Row{"running below zero", [](ClocksRecord& r) { r.running = -1; }},
                         Row{"a measure of minus infinity", [](ClocksRecord& r) { r.measured = -HUGE_VAL; }},
                         Row{"a measure of a day and more", [](ClocksRecord& r) { r.measured = 86400.5; }},
                         Row{"a step over a day", [](ClocksRecord& r) { r.stepped = 86401; }},
                         Row{"steps in all past the bound", [](ClocksRecord& r) { r.stepped_total = STEPPED_LIMIT + 1; }},
                         Row{"an uptime past the bound", [](ClocksRecord& r) { r.boot.monotonic = UPTIME_LIMIT + 1; }}}) {
        ClocksRecord r = example();
        k.change(r);
        // Encoded after the change, so the checksum fits the spoiled values and only a check of
        // the values themselves can find the damage: 86401, for one, is a single second past a
        // day.
        const ClocksBytes bytes = encode_clocks(r);
        EXPECT_EQ(judge_clocks(bytes.data(), bytes.size()).status, FileStatus::Damaged) << k.what;
    }
}

class ClocksDir : public ::testing::Test {
protected:
    void SetUp() override { dir_fd_ = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY); }
    void TearDown() override { close(dir_fd_); }
    // As a member it is built before SetUp opens it and destroyed after TearDown has closed the
    // descriptor.
    testing::Scratch dir_;
    int dir_fd_ = -1;
};

TEST_F(ClocksDir, IsSavedWholeAndNeverThroughALink) {
    EXPECT_EQ(testing::load_in<ClocksCodec>(dir_fd_).status, FileStatus::Missing);
    ASSERT_EQ(testing::save_in<ClocksCodec>(dir_fd_, example()).error, 0);
    // The exact list also shows that saving leaves no temporary file beside the real one.
    EXPECT_EQ(dir_.names(), std::vector<std::string>{CLOCKS_FILE});
    EXPECT_EQ(fs::file_size(dir_.path() / CLOCKS_FILE), CLOCKS_SIZE);
    EXPECT_EQ(testing::load_in<ClocksCodec>(dir_fd_).status, FileStatus::Ok);
    // create_symlink throws if the name is taken, so the saved file goes first.
    fs::remove(dir_.path() / CLOCKS_FILE);
    dir_.write("elsewhere", "x");
    fs::create_symlink(dir_.path() / "elsewhere", dir_.path() / CLOCKS_FILE);
    // The link's target exists, so Refused speaks of the link itself and not of a missing file.
    EXPECT_EQ(testing::load_in<ClocksCodec>(dir_fd_).status, FileStatus::Refused);
}

}  // namespace
}  // namespace tickwise
