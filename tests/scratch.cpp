// Scratch directories and fixture values shared by the tests.

#include "scratch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iconv.h>
#include <stdexcept>
#include <sys/stat.h>

#include "core/state_file.h"

namespace tickwise::testing {

namespace fs = std::filesystem;

// Gives a test its own directory for the lifetime of a Scratch object, along with helpers that
// build expected values. Both constructors get their path from make_temp_dir, the destructor
// deletes the tree, and the file helpers resolve names against that path. A snapshot is built from
// the listing and the reads, so comparing two of them exposes a change made in between.
fs::path make_temp_dir(const char* stem, const fs::path& parent) {
    // mkdtemp overwrites the six X's in place, so the template has to be a writable string, which
    // then holds the real name.
    std::string tmpl = (parent / (std::string(stem) + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string iconv_cp850(std::string_view text) {
    iconv_t cd = iconv_open("UTF-8", "CP850");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP850");
    // A CP850 character takes at most three bytes in UTF-8, so four per input byte is enough; the
    // extra one keeps the buffer non-empty for empty text.
    std::string in(text), out(4 * text.size() + 1, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inleft = in.size(), outleft = out.size();
    const std::size_t done = iconv(cd, &inp, &inleft, &outp, &outleft);
    iconv_close(cd);
    if (done == std::size_t(-1)) throw std::runtime_error("iconv failed");
    // outleft is the unused space: the single byte 0x82 (é) gets a buffer of 5, leaves 3 and is
    // cut to 2.
    out.resize(out.size() - outleft);
    return out;
}

Scratch::Scratch() : path_(make_temp_dir("tickwise-run")) {}

Scratch::Scratch(const fs::path& parent) : path_(make_temp_dir("tickwise-run", parent)) {}

Scratch::~Scratch() {
    std::error_code ec;
    // Without write and search permission on the directory its entries could not be removed, so a
    // test may take them away. The error_code overloads keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void Scratch::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string Scratch::read(const std::string& name) const { return slurp(path_ / name); }

// The link itself is examined, so a dangling symlink counts as existing.
bool Scratch::exists(const std::string& name) const { return fs::exists(fs::symlink_status(path_ / name)); }

std::vector<std::string> Scratch::names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(path_)) n.push_back(e.path().filename());
    std::sort(n.begin(), n.end());
    return n;
}

std::string Scratch::snapshot() const {
    std::vector<std::string> entries = names();
    // Added after the sort, so the directory's own line comes first.
    entries.insert(entries.begin(), ".");
    std::string s;
    for (const std::string& name : entries) {
        struct stat st;
        if (lstat((path_ / name).c_str(), &st) != 0) throw std::runtime_error("lstat failed");
        char line[80];
        std::snprintf(line, sizeof line, " %o %lld.%09ld", static_cast<unsigned>(st.st_mode),
                      static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
        s += name;
        s += line;
        if (name != ".") {
            std::snprintf(line, sizeof line, " %lld %llu ", static_cast<long long>(st.st_size),
                          static_cast<unsigned long long>(st.st_ino));
            s += line;
            // Reading is limited to regular files: opening a symlink would follow it, and opening
            // a FIFO could block.
            if (S_ISREG(st.st_mode)) s += read(name);
        }
        s += '\n';
    }
    return s;
}

std::string state_bytes(std::int32_t last_update, float carry) {
    const StateBytes b = encode_state({last_update, carry});
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

std::int64_t utc(int y, int mo, int d, int h, int mi, int s) {
    using namespace std::chrono;
    // sys_days counts from 1970-01-01, so 1970-01-02 00:00:01 gives 86400 + 1 = 86401.
    const sys_seconds t = sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
    return t.time_since_epoch().count();
}

}  // namespace tickwise::testing
