#pragma once

// What a run reads of the machine and what it changes (the state file, the
// clock, the hardware clock), behind one seam: the system itself, a dry run
// that reads as the system does and changes nothing, or a fake in tests.

#include <cstdint>

#include "core/clocks_file.h"
#include "core/hardware_clock.h"
#include "core/readings_file.h"
#include "core/state_file.h"
#include "platform/datetime.h"

namespace tickwise {

class Effects {
public:
    virtual ~Effects() = default;

    // What a run observes. Each returns 0 or an errno value where it can fail.
    virtual bool directory_removed() = 0;
    virtual int read_clock(Instant& now) = 0;
    virtual LoadResult load_state() = 0;
    virtual bool clock_synchronised() = 0;  // an NTP service keeps the clock
    // With two rates: this boot's id and clocks, the side file, and how far
    // the kernel's read of the RTC at boot left the clock behind it.
    virtual int read_boot_clocks(BootClocks& boot) = 0;
    virtual ClocksLoad load_clocks() = 0;
    virtual int measure_hardware_clock(double& behind) = 0;
    // Readings: their file, and the edition's timer enabled now (`prefix`,
    // "tickwise@"), ENOENT when none is.
    virtual ReadingsLoad load_readings() = 0;
    virtual int enabled_timer(const char* prefix, std::array<char, 128>& name) = 0;

    // What it changes; only the executor calls these.
    // Removes a new file (duvavud.dat.new and the side files') left by a run
    // that died mid-save; one that is not there is no error.
    virtual int remove_leftover(const char* name) = 0;
    // Holds off the signals that end a run, from here to its exit.
    virtual void hold_signals() = 0;
    // Replaces the state file whole.
    virtual SaveResult save_state(const StateRecord& record) = 0;
    // Replaces the side file whole.
    virtual SaveResult save_clocks(const ClocksRecord& record) = 0;
    // Replaces the readings file whole, or removes it.
    virtual SaveResult save_readings(const ReadingsRecord& record) = 0;
    virtual int remove_readings() = 0;
    // Steps the system clock forward by whole seconds.
    virtual int step_clock(std::int64_t seconds) = 0;
    // Sets the hardware clock to the system clock, just stepped by `stepped` seconds.
    virtual HardwareClockResult set_hardware_clock(std::int64_t stepped) = 0;
};

// The machine itself, with the state file in dir_fd.
class SystemEffects final : public Effects {
public:
    explicit SystemEffects(int dir_fd) : dir_fd_(dir_fd) {}

    bool directory_removed() override;
    int read_clock(Instant& now) override;
    LoadResult load_state() override;
    bool clock_synchronised() override;
    int read_boot_clocks(BootClocks& boot) override;
    ClocksLoad load_clocks() override;
    int measure_hardware_clock(double& behind) override;
    ReadingsLoad load_readings() override;
    int enabled_timer(const char* prefix, std::array<char, 128>& name) override;
    int remove_leftover(const char* name) override;
    void hold_signals() override;
    SaveResult save_state(const StateRecord& record) override;
    SaveResult save_clocks(const ClocksRecord& record) override;
    SaveResult save_readings(const ReadingsRecord& record) override;
    int remove_readings() override;
    int step_clock(std::int64_t seconds) override;
    HardwareClockResult set_hardware_clock(std::int64_t stepped) override;

private:
    int dir_fd_;
};

// Reads through the system, changes nothing, and answers each change with
// the failure the system would meet (a directory it may not write, a
// directory in the state file's place, no right to set the clock, a hardware
// clock it cannot open); the hardware clock is only planned.
class DryRunEffects final : public Effects {
public:
    DryRunEffects(SystemEffects& system, int dir_fd) : system_(system), dir_fd_(dir_fd) {}

    bool directory_removed() override { return system_.directory_removed(); }
    int read_clock(Instant& now) override { return system_.read_clock(now); }
    LoadResult load_state() override { return system_.load_state(); }
    bool clock_synchronised() override { return system_.clock_synchronised(); }
    int read_boot_clocks(BootClocks& boot) override { return system_.read_boot_clocks(boot); }
    ClocksLoad load_clocks() override { return system_.load_clocks(); }
    int measure_hardware_clock(double& behind) override { return system_.measure_hardware_clock(behind); }
    ReadingsLoad load_readings() override { return system_.load_readings(); }
    int enabled_timer(const char* prefix, std::array<char, 128>& name) override {
        return system_.enabled_timer(prefix, name);
    }
    int remove_leftover(const char* name) override;
    void hold_signals() override {}
    SaveResult save_state(const StateRecord& record) override;
    SaveResult save_clocks(const ClocksRecord& record) override;
    SaveResult save_readings(const ReadingsRecord& record) override;
    int remove_readings() override;
    int step_clock(std::int64_t seconds) override;
    HardwareClockResult set_hardware_clock(std::int64_t stepped) override;

private:
    SystemEffects& system_;
    int dir_fd_;
};

}  // namespace tickwise
