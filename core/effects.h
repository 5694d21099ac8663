#pragma once

// What a run reads of the machine and what it changes (its files, the clock,
// the hardware clock), behind one seam: the system itself, a dry run that
// reads as the system does and changes nothing, or a fake in tests.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/file_table.h"
#include "core/hardware_clock.h"
#include "platform/boot.h"
#include "platform/datetime.h"

namespace tickwise {

// The timers of both editions enabled now, in systemd's timers.target.wants.
inline constexpr const char* TIMER_PREFIXES[] = {"tickwise@", "tickwise-es@"};
struct TimerNames {
    static constexpr std::size_t MAX = 8;
    std::array<std::array<char, 128>, MAX> name{};  // each NUL-terminated
    std::size_t count = 0;
};

// How a run waits is said on standard error as it waits, not after the run.
struct WaitNotice {
    void (*rtc)(void* context, const char* device) = nullptr;  // the RTC's second edge, after a second
    void* context = nullptr;
};

class Effects {
public:
    virtual ~Effects() = default;

    // What a run observes. Each returns 0 or an errno value where it can fail.
    virtual bool directory_removed() = 0;
    virtual int read_clock(Instant& now) = 0;
    virtual bool clock_synchronised() = 0;  // an NTP service keeps the clock
    // This boot's id and clocks, and how far the kernel's read of the RTC at
    // boot left the clock behind it.
    virtual int read_boot_clocks(BootClocks& boot) = 0;
    virtual int measure_hardware_clock(double& behind) = 0;
    // Every timer of the editions enabled now, by its unit's name.
    virtual void enabled_timers(TimerNames& found) = 0;
    // Which RTC there is and whether it keeps local time; changes nothing.
    virtual HardwareClockInfo hardware_clock_info() = 0;
    // The start of a kept file, never through a link, nothing but a plain
    // file of its own: up to its row's read_size bytes.
    virtual void read_file(FileId id, FileContent& found) = 0;

    // What it changes; only the executor calls these.
    // Holds off the signals that end a run, from here to its exit.
    virtual void hold_signals() = 0;
    // Replaces a kept file whole.
    virtual SaveResult replace_file(FileId id, const unsigned char* bytes, std::size_t size) = 0;
    // Removes a kept file (`leftover`: the new file a run that died mid-save
    // left); one that is not there is no error.
    virtual int remove_file(FileId id, bool leftover) = 0;
    // Steps the system clock forward by whole seconds.
    virtual int step_clock(std::int64_t seconds) = 0;
    // Sets the system clock by `nanoseconds` from wherever it is, forward or
    // back (negative): --set.
    virtual int set_clock_by(std::int64_t nanoseconds) = 0;
    // Sets the hardware clock to the system clock, just stepped by `stepped` seconds.
    virtual HardwareClockResult set_hardware_clock(std::int64_t stepped) = 0;
};

// Reads a kept file through the seam and judges it; what was found is kept
// in `found`, from which a failed run puts the file back.
template <class Codec>
typename Codec::Load load_file(Effects& effects, std::array<FileContent, FILE_COUNT>& found) {
    FileContent& content = found[static_cast<std::size_t>(Codec::ID)];
    effects.read_file(Codec::ID, content);
    content.read = true;
    return judge_file<Codec>(content);
}

// The machine itself, with the kept files in dir_fd.
class SystemEffects final : public Effects {
public:
    explicit SystemEffects(int dir_fd, WaitNotice notice = {}) : dir_fd_(dir_fd), notice_(notice) {}

    bool directory_removed() override;
    int read_clock(Instant& now) override;
    bool clock_synchronised() override;
    int read_boot_clocks(BootClocks& boot) override;
    int measure_hardware_clock(double& behind) override;
    void enabled_timers(TimerNames& found) override;
    HardwareClockInfo hardware_clock_info() override;
    void read_file(FileId id, FileContent& found) override;
    void hold_signals() override;
    SaveResult replace_file(FileId id, const unsigned char* bytes, std::size_t size) override;
    int remove_file(FileId id, bool leftover) override;
    int step_clock(std::int64_t seconds) override;
    int set_clock_by(std::int64_t nanoseconds) override;
    HardwareClockResult set_hardware_clock(std::int64_t stepped) override;

private:
    int dir_fd_;
    WaitNotice notice_;
};

// Reads through the system, changes nothing, and answers each change with
// the failure the system would meet (a directory it may not write, a
// directory in a file's place, no right to set the clock, a hardware clock
// it cannot open); the hardware clock is only planned.
class DryRunEffects final : public Effects {
public:
    DryRunEffects(SystemEffects& system, int dir_fd) : system_(system), dir_fd_(dir_fd) {}

    bool directory_removed() override { return system_.directory_removed(); }
    int read_clock(Instant& now) override { return system_.read_clock(now); }
    bool clock_synchronised() override { return system_.clock_synchronised(); }
    int read_boot_clocks(BootClocks& boot) override { return system_.read_boot_clocks(boot); }
    int measure_hardware_clock(double& behind) override { return system_.measure_hardware_clock(behind); }
    void enabled_timers(TimerNames& found) override { system_.enabled_timers(found); }
    HardwareClockInfo hardware_clock_info() override { return system_.hardware_clock_info(); }
    void read_file(FileId id, FileContent& found) override { system_.read_file(id, found); }
    void hold_signals() override {}
    SaveResult replace_file(FileId id, const unsigned char* bytes, std::size_t size) override;
    int remove_file(FileId id, bool leftover) override;
    int step_clock(std::int64_t seconds) override;
    int set_clock_by(std::int64_t nanoseconds) override;
    HardwareClockResult set_hardware_clock(std::int64_t stepped) override;

private:
    SystemEffects& system_;
    int dir_fd_;
};

}  // namespace tickwise
