#pragma once

// Scratch directories and fixture values shared by the tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tickwise::testing {

// A scratch directory for one test, removed afterwards.
class Scratch {
public:
    Scratch();
    explicit Scratch(const std::filesystem::path& parent);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> names() const;  // sorted
    // The directory's own mode and modification time, and each entry's name,
    // type and mode, size, inode, modification time and bytes, one a line, sorted.
    std::string snapshot() const;

private:
    std::filesystem::path path_;
};

// A new directory under parent (the temporary directory), named from stem.
std::filesystem::path make_temp_dir(const char* stem,
                                    const std::filesystem::path& parent = std::filesystem::temp_directory_path());

// A whole file's bytes; empty when it cannot be read.
std::string slurp(const std::filesystem::path& p);

// The 8 bytes of a state record.
std::string state_bytes(std::int32_t last_update, float carry);

// Code page 850 text in UTF-8, as the C library's iconv converts it.
std::string iconv_cp850(std::string_view text);

// Seconds since 1970 of a UTC date and time.
std::int64_t utc(int y, int mo, int d, int h, int mi, int s);

}  // namespace tickwise::testing
