// The system's and the dry run's side of the seam.

#include "core/effects.h"

#include <cerrno>

#include "platform/boot.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace tickwise {

// Connects the run's effects to the functions that carry them out. The system's versions forward
// to the platform and file functions, adding the directory descriptor where one is needed. The dry
// run's versions ask the foresee functions, may_set_clock and plan_hardware_clock for the likely
// outcome and return it in the same result types, so the executor takes the same path for both.
bool SystemEffects::directory_removed() { return tickwise::directory_removed(dir_fd_); }

int SystemEffects::read_clock(Instant& now) { return read_system_clock(now); }

// The namespace is spelled out because the bare name would find this member first, which takes no
// descriptor.
LoadResult SystemEffects::load_state() { return tickwise::load_state(dir_fd_); }

bool SystemEffects::clock_synchronised() { return tickwise::clock_synchronised(); }

int SystemEffects::read_boot_clocks(BootClocks& boot) { return tickwise::read_boot_clocks(boot); }

ClocksLoad SystemEffects::load_clocks() { return tickwise::load_clocks(dir_fd_); }

int SystemEffects::measure_hardware_clock(double& behind) { return tickwise::measure_hardware_clock(behind); }

ReadingsLoad SystemEffects::load_readings() { return tickwise::load_readings(dir_fd_); }

int SystemEffects::enabled_timer(const char* prefix, std::array<char, 128>& name) {
    return tickwise::enabled_timer(prefix, name.data(), name.size());
}

int SystemEffects::remove_leftover(const char* name) { return remove_if_present(dir_fd_, name); }

void SystemEffects::hold_signals() { hold_termination_signals(); }

SaveResult SystemEffects::save_state(const StateRecord& record) { return tickwise::save_state(dir_fd_, record); }

SaveResult SystemEffects::save_clocks(const ClocksRecord& record) { return tickwise::save_clocks(dir_fd_, record); }

SaveResult SystemEffects::save_readings(const ReadingsRecord& record) { return tickwise::save_readings(dir_fd_, record); }

int SystemEffects::remove_readings() { return tickwise::remove_readings(dir_fd_); }

int SystemEffects::step_clock(std::int64_t seconds) { return step_system_clock(seconds); }

// The amount goes unused here, since the system clock has already moved by the time this is
// called.
HardwareClockResult SystemEffects::set_hardware_clock(std::int64_t) { return write_hardware_clock(); }

int DryRunEffects::remove_leftover(const char* name) { return foresee_remove(dir_fd_, name); }

// A foreseen failure also says that nothing was replaced, so the executor's undo does not try to
// put an old record back.
SaveResult DryRunEffects::save_state(const StateRecord&) {
    const int error = foresee_replace(dir_fd_, STATE_FILE, NEW_STATE_FILE);
    return {error, error == 0};
}

SaveResult DryRunEffects::save_clocks(const ClocksRecord&) {
    const int error = foresee_replace(dir_fd_, CLOCKS_FILE, NEW_CLOCKS_FILE);
    return {error, error == 0};
}

SaveResult DryRunEffects::save_readings(const ReadingsRecord&) {
    const int error = foresee_replace(dir_fd_, READINGS_FILE, NEW_READINGS_FILE);
    return {error, error == 0};
}

int DryRunEffects::remove_readings() { return foresee_remove(dir_fd_, READINGS_FILE); }

// EPERM reaches step_and_report as a failed step would; on 0 it prints the new time from its own
// sum, so an unmoved clock does not show.
int DryRunEffects::step_clock(std::int64_t) { return may_set_clock() ? 0 : EPERM; }

// Here the amount matters: the dry run left the clock where it was, so the plan has to be told of
// the step.
HardwareClockResult DryRunEffects::set_hardware_clock(std::int64_t stepped) { return plan_hardware_clock(stepped); }

}  // namespace tickwise
