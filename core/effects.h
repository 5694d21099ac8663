#pragma once

// What a run reads of the clock and what it changes (the state file, the
// clock), behind one seam: the system itself, a dry run that changes nothing
// and tells what it would have done, or a fake in tests.

#include <cstdint>

#include "core/hardware_clock.h"
#include "core/state_file.h"
#include "platform/datetime.h"
#include "report/report.h"

namespace tickwise {

class Effects {
public:
    virtual ~Effects() = default;

    // Reads the present calendar time, seconds since 1970, from the system
    // unless a fake says otherwise. Returns 0 or an errno value.
    virtual int present_time(std::int64_t& now) { return tickwise::present_time(now); }
    // Reads the clock in local time, from the system unless a fake says
    // otherwise. Returns 0 or an errno value.
    virtual int read_clock(DATETIME& dt) { return DosGetDateTime(dt); }
    // The UTC offset of the local time at a moment (seconds since 1970), in
    // seconds east. Returns 0 or an errno value.
    virtual int utc_offset_at(std::int64_t moment, int& offset) { return local_utc_offset(moment, offset); }
    // Whether an NTP service also keeps the clock.
    virtual bool clock_synchronised() { return tickwise::clock_synchronised(); }
    // Removes a new state file left by a run that died mid-save. Returns 0 or an errno value.
    virtual int remove_leftover() = 0;
    // Holds off the signals that end a run, from here to its exit.
    virtual void hold_signals() {}
    // Replaces the state file whole.
    virtual SaveResult save_state(const StateRecord& record) = 0;
    // Steps the system clock forward by whole seconds. Returns 0 or an errno value.
    virtual int step_clock(std::int64_t seconds) = 0;
    // Sets the hardware clock to the system clock, just stepped by `stepped` seconds.
    virtual HardwareClockResult set_hardware_clock(std::int64_t stepped) = 0;
    // Called once at the end of the run, with its exit status.
    virtual void finish(int /*status*/) {}
};

// The machine itself, with the state file in dir_fd.
class SystemEffects final : public Effects {
public:
    explicit SystemEffects(int dir_fd) : dir_fd_(dir_fd) {}

    int remove_leftover() override;
    void hold_signals() override;
    SaveResult save_state(const StateRecord& record) override;
    int step_clock(std::int64_t seconds) override;
    HardwareClockResult set_hardware_clock(std::int64_t stepped) override;

private:
    int dir_fd_;
};

// Reads as the system does, changes nothing, fails where the system would
// be refused (a directory it may not write, no right to set the clock), and
// at the end tells on the diagnostics what the run would have done.
class DryRunEffects final : public Effects {
public:
    DryRunEffects(int dir_fd, Diagnostics& diagnostics) : dir_fd_(dir_fd), diagnostics_(diagnostics) {}

    int remove_leftover() override;
    SaveResult save_state(const StateRecord& record) override;
    int step_clock(std::int64_t seconds) override;
    HardwareClockResult set_hardware_clock(std::int64_t stepped) override;
    void finish(int status) override;

private:
    int dir_fd_;
    Diagnostics& diagnostics_;
    bool saved_ = false;
    std::int64_t stepped_ = -1;  // seconds, when a step was asked
    HardwareClockResult hardware_clock_;  // the plan, when Planned
};

}  // namespace tickwise
