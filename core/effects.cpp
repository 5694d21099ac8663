// The system's and the dry run's side of the seam.

#include "core/effects.h"

#include <cerrno>
#include <cstring>
#include <cstdio>

#include "platform/boot.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace tickwise {

bool SystemEffects::directory_removed() { return tickwise::directory_removed(dir_fd_); }

int SystemEffects::read_clock(Instant& now) { return read_system_clock(now); }

// The qualifier is needed: inside the class the bare name finds this member first, and the call
// would recurse without end. The same holds for hardware_clock_info below.
bool SystemEffects::clock_synchronised() { return tickwise::clock_synchronised(); }

int SystemEffects::read_boot_clocks(BootClocks& boot) { return tickwise::read_boot_clocks(boot); }

int SystemEffects::measure_hardware_clock(double& behind) {
    RtcReading rtc;
    rtc.waiting = notice_.rtc;
    rtc.context = notice_.context;
    return tickwise::measure_hardware_clock(behind, rtc);
}

// Gathers the names for all prefixes into one list, in the order of TIMER_PREFIXES. A prefix whose
// query fails is skipped without a word, so the list can be partial or empty and the caller gets
// no error.
void SystemEffects::enabled_timers(TimerNames& found) {
    found.count = 0;
    for (const char* prefix : TIMER_PREFIXES) {
        char names[TimerNames::MAX][TIMER_NAME_SIZE];
        std::size_t count = 0;
        // Only the room still left is asked for, so found.name cannot overflow: with MAX - 1 names
        // held, the next prefix may add one.
        if (tickwise::enabled_timers(prefix, names, TimerNames::MAX - found.count, count) != 0) continue;
        for (std::size_t i = 0; i < count; ++i) {
            // Cut to the name's room; a unit's name that long is no edition's timer.
            std::array<char, 128>& name = found.name[found.count++];
            // At most 127 characters are taken, which leaves index 127 for the NUL in the longest
            // case.
            const std::size_t n = strnlen(names[i], name.size() - 1);
            std::memcpy(name.data(), names[i], n);
            name[n] = '\0';
        }
    }
}

HardwareClockInfo SystemEffects::hardware_clock_info() { return tickwise::hardware_clock_info(); }

// The outcome is told through `found` alone, and its fields are reset first so that a reused one
// keeps no old refusal, errno or size. After Failed the size stays 0.
void SystemEffects::read_file(FileId id, FileContent& found) {
    found.refused = FileRefusal::None;
    found.error = 0;
    found.size = 0;
    const FileRow& row = file_row(id);
    FileStart start;
    if (const int error = read_file_start(dir_fd_, row.name, found.bytes.data(), row.read_size, start); error != 0) {
        found.status = FileStatus::Failed;
        found.error = error;
        return;
    }
    found.size = start.size;
    switch (start.kind) {
    case FileStart::Missing: found.status = FileStatus::Missing; return;
    case FileStart::Read: found.status = FileStatus::Ok; return;
    // The refusals break out to share the Refused status below; Missing and Read have already
    // returned.
    case FileStart::SymbolicLink: found.refused = FileRefusal::SymbolicLink; break;
    case FileStart::NotRegular: found.refused = FileRefusal::NotRegular; break;
    case FileStart::HardLinks: found.refused = FileRefusal::HardLinks; break;
    }
    found.status = FileStatus::Refused;
}

void SystemEffects::hold_signals() { hold_termination_signals(); }

// The error and `replaced` are filled separately, so a caller should look at both.
SaveResult SystemEffects::replace_file(FileId id, const unsigned char* bytes, std::size_t size) {
    const FileRow& row = file_row(id);
    SaveResult result;
    result.error = tickwise::replace_file(dir_fd_, row.name, row.new_name, bytes, size, result.replaced);
    return result;
}

int SystemEffects::remove_file(FileId id, bool leftover) {
    const FileRow& row = file_row(id);
    return remove_if_present(dir_fd_, leftover ? row.new_name : row.name);
}

int SystemEffects::step_clock(std::int64_t seconds) { return step_system_clock(seconds); }

int SystemEffects::set_clock_by(std::int64_t nanoseconds) { return set_system_clock_by(nanoseconds); }

HardwareClockResult SystemEffects::set_hardware_clock(std::int64_t) { return write_hardware_clock(); }

// The bytes are ignored: the answer rests on the directory and the two names. Here `replaced`
// simply follows from the error being 0.
SaveResult DryRunEffects::replace_file(FileId id, const unsigned char*, std::size_t) {
    const FileRow& row = file_row(id);
    const int error = foresee_replace(dir_fd_, row.name, row.new_name);
    return {error, error == 0};
}

int DryRunEffects::remove_file(FileId id, bool leftover) {
    const FileRow& row = file_row(id);
    return foresee_remove(dir_fd_, leftover ? row.new_name : row.name);
}

// The clock is left alone and the amount is not looked at; permission alone decides between 0 and
// EPERM.
int DryRunEffects::step_clock(std::int64_t) { return may_set_clock() ? 0 : EPERM; }

int DryRunEffects::set_clock_by(std::int64_t) { return may_set_clock() ? 0 : EPERM; }

// Unlike the system's version, which ignores it, the plan depends on the seconds stepped.
HardwareClockResult DryRunEffects::set_hardware_clock(std::int64_t stepped) { return plan_hardware_clock(stepped); }

}  // namespace tickwise
