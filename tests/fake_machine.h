#pragma once

// One machine for the tests in process: its kept files as bytes, its clocks
// as numbers, and every change asked of it remembered. The simulations
// override the clocks they model.

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "core/effects.h"

namespace tickwise::testing {

class FakeMachine : public Effects {
public:
    using Bytes = std::vector<unsigned char>;

    // The kept files; one absent is missing.
    std::map<FileId, Bytes> files;
    // A file that reads as Refused or Failed instead.
    std::map<FileId, FileContent> read_as;
    // Each replace's result in turn, per file; success when none is left. One
    // with `replaced` takes the file's place, as the rename did.
    std::map<FileId, std::deque<SaveResult>> replace_results;
    std::map<FileId, int> remove_errors;

    Instant clock;            // every read of the clock
    int read_error = 0;       // of each read after the first: the step's
    int step_error = 0;
    int set_error = 0;        // of --set's call
    bool synchronised = false;
    int boot_error = ENOENT;  // no boot id, as in some containers
    BootClocks boot;
    int measure_error = ENOENT;
    double behind_rtc = 0.0;
    TimerNames timers;              // both editions' timers enabled now
    HardwareClockInfo rtc_info;     // the RTC as --status names it
    HardwareClockResult hardware_clock = written();

    // What was asked, in order.
    std::vector<std::pair<FileId, Bytes>> replaced;
    std::vector<FileId> removed;
    std::vector<std::int64_t> steps;
    std::vector<std::int64_t> sets;  // ns, as --set asked
    int clock_reads = 0;
    bool held = false;
    bool changed_unheld = false;  // a file changed before the signals were held
    int hardware_clock_sets = 0;
    int measures = 0;

    static HardwareClockResult written() {
        HardwareClockResult r;
        r.status = HardwareClockStatus::Written;
        r.device = "/dev/rtc0";
        return r;
    }

    template <class Codec>
    void put(const typename Codec::Record& record) {
        Bytes bytes(FILE_MAX_SIZE);
        bytes.resize(Codec::encode(record, bytes.data()));
        files[Codec::ID] = bytes;
    }
    // The file as its codec judges it now.
    template <class Codec>
    typename Codec::Load get() {
        FileContent found;
        read_file(Codec::ID, found);
        return judge_file<Codec>(found);
    }
    // The records of every replace of `Codec`'s file asked, in order.
    template <class Codec>
    std::vector<typename Codec::Record> saves() const {
        std::vector<typename Codec::Record> out;
        for (const auto& [id, bytes] : replaced)
            if (id == Codec::ID) out.push_back(Codec::judge(bytes.data(), bytes.size()).record);
        return out;
    }

    bool directory_removed() override { return false; }
    int read_clock(Instant& now) override {
        now = clock;
        return clock_reads++ == 0 ? 0 : read_error;
    }
    bool clock_synchronised() override { return synchronised; }
    int read_boot_clocks(BootClocks& b) override {
        b = boot;
        return boot_error;
    }
    int measure_hardware_clock(double& behind) override {
        ++measures;
        behind = behind_rtc;
        return measure_error;
    }
    void enabled_timers(TimerNames& found) override { found = timers; }
    HardwareClockInfo hardware_clock_info() override { return rtc_info; }
    void read_file(FileId id, FileContent& found) override {
        found = {};
        if (const auto as = read_as.find(id); as != read_as.end()) {
            found = as->second;
            return;
        }
        const auto file = files.find(id);
        if (file == files.end()) return;
        found.status = FileStatus::Ok;
        found.size = std::min(file->second.size(), file_row(id).read_size);
        std::memcpy(found.bytes.data(), file->second.data(), found.size);
    }
    void hold_signals() override { held = true; }
    SaveResult replace_file(FileId id, const unsigned char* bytes, std::size_t size) override {
        replaced.emplace_back(id, Bytes(bytes, bytes + size));
        changed_unheld |= !held;
        SaveResult r{0, true};
        if (auto& results = replace_results[id]; !results.empty()) {
            r = results.front();
            results.pop_front();
        }
        if (r.replaced) files[id] = Bytes(bytes, bytes + size);
        return r;
    }
    int remove_file(FileId id, bool leftover) override {
        if (leftover) return 0;
        removed.push_back(id);
        if (const auto e = remove_errors.find(id); e != remove_errors.end()) return e->second;
        files.erase(id);
        return 0;
    }
    int step_clock(std::int64_t seconds) override {
        steps.push_back(seconds);
        return step_error;
    }
    int set_clock_by(std::int64_t nanoseconds) override {
        sets.push_back(nanoseconds);
        return set_error;
    }
    HardwareClockResult set_hardware_clock(std::int64_t) override {
        ++hardware_clock_sets;
        return hardware_clock;
    }
};

}  // namespace tickwise::testing
