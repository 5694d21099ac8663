// The system's and the dry run's side of the seam.

#include "core/effects.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/signals.h"

namespace tickwise {

int SystemEffects::remove_leftover() { return tickwise::remove_leftover(dir_fd_); }

void SystemEffects::hold_signals() { hold_termination_signals(); }

SaveResult SystemEffects::save_state(const StateRecord& record) { return tickwise::save_state(dir_fd_, record); }

int SystemEffects::step_clock(std::int64_t seconds) { return step_system_clock(seconds); }

HardwareClockResult SystemEffects::set_hardware_clock(std::int64_t) { return sync_hardware_clock(true); }

int DryRunEffects::remove_leftover() { return 0; }

SaveResult DryRunEffects::save_state(const StateRecord&) {
    // The save creates a file and renames it: it needs to write the directory.
    if (faccessat(dir_fd_, ".", W_OK | X_OK, AT_EACCESS) != 0) return {errno, false};
    saved_ = true;
    return {0, true};
}

int DryRunEffects::step_clock(std::int64_t seconds) {
    if (!may_set_clock()) return EPERM;
    stepped_ = seconds;
    return 0;
}

HardwareClockResult DryRunEffects::set_hardware_clock(std::int64_t stepped) {
    hardware_clock_ = sync_hardware_clock(false, stepped);
    return hardware_clock_;
}

void DryRunEffects::finish(int status) {
    if (status != 0) {
        diagnostics_.line(DIAG_DRY_RUN_STOPPED);
    } else if (stepped_ >= 0) {
        diagnostics_.line(DIAG_DRY_RUN_STEP, {Diagnostics::Value::number(stepped_)});
    } else if (saved_) {
        diagnostics_.line(DIAG_DRY_RUN_BASELINE);
    } else {
        diagnostics_.line(DIAG_DRY_RUN_NOTHING);
    }
    if (status == 0 && hardware_clock_.status == HardwareClockStatus::Planned) {
        const rtc_time& t = hardware_clock_.time;
        char when[40];
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
        diagnostics_.line(hardware_clock_.local ? DIAG_DRY_RUN_RTC_LOCAL : DIAG_DRY_RUN_RTC_UTC,
                          {hardware_clock_.device, when});
    }
}

}  // namespace tickwise
