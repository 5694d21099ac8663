// The state file's bytes, and reading and replacing it in a directory.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

#include "core/state_file.h"
#include "platform/files.h"
#include "kept_files.h"
#include "scratch.h"

namespace tickwise {
namespace {

using namespace testing;

namespace fs = std::filesystem;

// Checks how a state record becomes eight bytes, how those bytes are judged on reading, and how
// the file is saved and replaced in a real directory. The encoding and judging tests are tables
// that work purely in memory. The directory tests share a fixture that makes a scratch directory
// and opens a descriptor on it, through which they save and load. Floats are mostly given and
// compared as bit patterns, so that -0.0 and NaN payloads count exactly.
struct EncodingCase {
    std::int32_t last_update;
    std::uint32_t carry_bits;
    StateBytes bytes;
};

class StateEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Encodes and decodes each row separately against the same bytes, so an error made alike in both
// directions cannot cancel out. The carry is compared as bits because NaN never equals itself and
// -0.0 equals 0.0.
TEST_P(StateEncoding, IsLittleEndianIntThenFloat) {
    const EncodingCase& k = GetParam();
    const StateRecord record{k.last_update, std::bit_cast<float>(k.carry_bits)};
    EXPECT_EQ(encode_state(record), k.bytes);
    const StateRecord back = decode_state(k.bytes);
    EXPECT_EQ(back.last_update, k.last_update);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back.carry), k.carry_bits);
}

// In the first row 821822400 is 0x30FC03C0, stored low byte first as C0 03 FC 30; 0.25 is
// 0x3E800000, stored as 00 00 80 3E.
INSTANTIATE_TEST_SUITE_P(Table, StateEncoding, ::testing::Values(
    EncodingCase{821822400, 0x3E800000, {0xC0, 0x03, 0xFC, 0x30, 0x00, 0x00, 0x80, 0x3E}},  // 0.25
    EncodingCase{0, 0x00000000, {0, 0, 0, 0, 0, 0, 0, 0}},
    EncodingCase{-1, 0x80000000, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80}},         // -0.0
    EncodingCase{INT32_MIN, 0x7FC00001, {0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0xC0, 0x7F}},  // a NaN payload
    EncodingCase{0x01020304, 0x3F7FFFFF, {0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0x7F, 0x3F}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct JudgeCase {
    std::uint32_t carry_bits;
    StateFault fault;  // None: the record is used
};

// A run stores a carry in [0, 1): anything else is a record no run wrote.
TEST(JudgeState, ACarryOutsideZeroToOneIsDamage) {
    using F = StateFault;
    for (const JudgeCase& k : {
             JudgeCase{0x00000000, F::None},              // 0
             JudgeCase{0x80000000, F::None},              // -0, as a run may have stored it
             JudgeCase{0x3F7FFFFF, F::None},              // the largest float under 1
             JudgeCase{0x3F800000, F::CarryOverASecond},  // 1
             JudgeCase{0x3FC00000, F::CarryOverASecond},  // 1.5
             JudgeCase{0x47A7F000, F::CarryOverASecond},  // 86000
             JudgeCase{0x4F000000, F::CarryOverASecond},  // 2^31
             JudgeCase{0x7149F2CA, F::CarryOverASecond},  // 1e30
             JudgeCase{0x80000001, F::NegativeCarry},     // the smallest negative
             JudgeCase{0xBF000000, F::NegativeCarry},     // -0.5
             JudgeCase{0x7FC00000, F::NanCarry},
             JudgeCase{0xFFC00000, F::NanCarry},          // a negative NaN
             JudgeCase{0x7FA00005, F::NanCarry},          // a signalling NaN, judged on its bits
             JudgeCase{0x7F800000, F::InfiniteCarry},
             JudgeCase{0xFF800000, F::InfiniteCarry}}) {
        // The first four bytes are an arbitrary last_update; the carry's four start as zero and
        // are filled in below.
        StateBytes bytes{0x01, 0x02, 0x03, 0x04};
        // Writes the carry low byte first at offsets 4 to 7: 0x3F800000 becomes 00 00 80 3F.
        // Working on the integer keeps a signalling NaN from passing through a float, which could
        // quiet it.
        for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<unsigned char>(k.carry_bits >> (8 * i));
        const StateLoad judged = judge_state(bytes.data(), bytes.size());
        EXPECT_EQ(judged.damage, k.fault) << std::hex << k.carry_bits;
        EXPECT_EQ(judged.status, k.fault == F::None ? FileStatus::Ok : FileStatus::Damaged) << std::hex << k.carry_bits;
        // An accepted carry must come back unchanged, so -0 stays -0 and is not normalised to 0.
        if (k.fault == F::None) { EXPECT_EQ(std::bit_cast<std::uint32_t>(judged.record.carry), k.carry_bits); }
    }
}

// A scratch directory holding the state file, opened as a run opens it.
class StateDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_fd_ = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with a bad
        // descriptor.
        ASSERT_GE(dir_fd_, 0);
    }
    void TearDown() override { close(dir_fd_); }
    StateLoad load() { return testing::load_in<StateCodec>(dir_fd_); }

    testing::Scratch dir_;
    // Must stay declared after dir_: members are initialised in declaration order, and this one
    // calls dir_.path().
    const fs::path& path_ = dir_.path();
    int dir_fd_ = -1;
};

TEST_F(StateDir, SavedFileIsEightBytesAndReadsBackBitForBit) {
    // A negative time checks the sign, and the largest float under 1 would show any rounding of
    // the carry.
    const StateRecord record{-123456789, std::bit_cast<float>(0x3F7FFFFFu)};
    ASSERT_EQ(testing::save_in<StateCodec>(dir_fd_, record).error, 0);
    EXPECT_EQ(fs::file_size(path_ / STATE_FILE), STATE_SIZE);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{STATE_FILE});
    const StateLoad loaded = load();
    ASSERT_EQ(loaded.status, FileStatus::Ok);
    EXPECT_EQ(loaded.record.last_update, record.last_update);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(loaded.record.carry), 0x3F7FFFFFu);
}

TEST_F(StateDir, OnlyTheFirstEightBytesCountAndASaveShortensTheFile) {
    // The length is explicit because the bytes contain NULs: 8 for the record and 5 for the tail.
    // The literal is split because the E of EXTRA would otherwise be read as another digit of
    // \x3E.
    dir_.write(STATE_FILE, std::string("\x01\x00\x00\x00\x00\x00\x80\x3E" "EXTRA", 13));
    const StateLoad loaded = load();
    ASSERT_EQ(loaded.status, FileStatus::Ok);
    EXPECT_EQ(loaded.record.last_update, 1);
    EXPECT_EQ(loaded.record.carry, 0.25f);
    ASSERT_EQ(testing::save_in<StateCodec>(dir_fd_, loaded.record).error, 0);
    EXPECT_EQ(dir_.read(STATE_FILE), std::string("\x01\x00\x00\x00\x00\x00\x80\x3E", 8));
}

TEST_F(StateDir, AShortFileIsDamaged) {
    // No bytes at all, and one byte too few. A file that exists but is empty counts as damaged
    // too.
    for (const std::string& bytes : {std::string(), std::string("\x01\x02\x03\x04\x05\x06\x07", 7)}) {
        dir_.write(STATE_FILE, bytes);
        EXPECT_EQ(load().status, FileStatus::Damaged) << bytes.size() << " bytes";
    }
}

TEST_F(StateDir, SaveReplacesASymlinkInsteadOfWritingThroughIt) {
    const fs::path target = path_ / "elsewhere";
    std::ofstream(target) << "untouched";
    fs::create_symlink(target, path_ / STATE_FILE);
    ASSERT_EQ(testing::save_in<StateCodec>(dir_fd_, {5, 0.0f}).error, 0);
    // The link's target keeps its text, while the link itself has given way to a regular file of
    // eight bytes.
    EXPECT_EQ(testing::slurp(target), "untouched");
    EXPECT_FALSE(fs::is_symlink(path_ / STATE_FILE));
    EXPECT_EQ(fs::file_size(path_ / STATE_FILE), STATE_SIZE);
}

TEST_F(StateDir, ALeftoverNewFileIsRemovedOrNamedAsTheFailure) {

    EXPECT_EQ(remove_if_present(dir_fd_, NEW_STATE_FILE), 0);  // none
    dir_.write(NEW_STATE_FILE, "half");
    EXPECT_EQ(remove_if_present(dir_fd_, NEW_STATE_FILE), 0);
    EXPECT_TRUE(dir_.names().empty());
    fs::create_directory(path_ / NEW_STATE_FILE);
    // A directory under that name is not removed; the errno value comes back as the result.
    EXPECT_EQ(remove_if_present(dir_fd_, NEW_STATE_FILE), EISDIR);
}

TEST_F(StateDir, ASaveKeepsTheOldFilesMode) {
    dir_.write(STATE_FILE, std::string(8, '\0'));
    // Owner-only access differs from what a common umask gives a new file, so a save that ignored
    // the old mode would show.
    fs::permissions(path_ / STATE_FILE, fs::perms(0600));
    ASSERT_EQ(testing::save_in<StateCodec>(dir_fd_, {5, 0.0f}).error, 0);
    EXPECT_EQ(fs::status(path_ / STATE_FILE).permissions(), fs::perms(0600));
}

TEST_F(StateDir, AFailedSaveLeavesTheOldFileAndNoStrayFile) {
    dir_.write(STATE_FILE, std::string("\x01\x00\x00\x00\x00\x00\x80\x3E", 8));
    // A directory in the way of the rename: it cannot replace a non-empty directory.
    fs::remove(path_ / STATE_FILE);
    fs::create_directories(path_ / STATE_FILE / "inside");
    const SaveResult saved = testing::save_in<StateCodec>(dir_fd_, {5, 0.0f});
    EXPECT_NE(saved.error, 0);
    EXPECT_FALSE(saved.replaced);
    // Only the obstructing directory is left, so the failed save has cleaned up whatever new file
    // it made.
    EXPECT_EQ(dir_.names(), std::vector<std::string>{STATE_FILE});
}

}  // namespace
}  // namespace tickwise
