// The system's and the dry run's side of the seam.

#include "core/effects.h"

#include <charconv>

namespace tickwise {

int SystemEffects::read_clock(DATETIME& dt) { return DosGetDateTime(dt); }

bool SystemEffects::clock_synchronised() { return tickwise::clock_synchronised(); }

SaveResult SystemEffects::save_state(const StateRecord& record) { return tickwise::save_state(dir_fd_, record); }

int SystemEffects::step_clock(std::int64_t seconds) { return step_system_clock(seconds); }

int DryRunEffects::read_clock(DATETIME& dt) { return DosGetDateTime(dt); }

bool DryRunEffects::clock_synchronised() { return tickwise::clock_synchronised(); }

SaveResult DryRunEffects::save_state(const StateRecord&) {
    saved_ = true;
    return {0, true};
}

int DryRunEffects::step_clock(std::int64_t seconds) {
    stepped_ = seconds;
    return 0;
}

void DryRunEffects::finish() {
    if (stepped_ >= 0) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, stepped_).ptr;
        diagnostics_.line({"dry run: would save duvavud.dat and step the clock by ",
                           {digits, static_cast<std::size_t>(end - digits)}, " s"});
    } else if (saved_) {
        diagnostics_.line({"dry run: would record a new baseline in duvavud.dat"});
    } else {
        diagnostics_.line({"dry run: nothing is due: would change nothing"});
    }
}

}  // namespace tickwise
