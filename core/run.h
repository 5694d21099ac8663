#pragma once

// The run sequence: the command line, the directory and its lock, then one
// pass that observes, decides and carries the plan out.

#include <optional>

#include "core/effects.h"
#include "core/executor.h"
#include "core/plan.h"
#include "report/catalog.h"
#include "report/report.h"

namespace tickwise {

// What the command line asks beyond a rate: a reading, the readings' list,
// forgetting them; and the start of the edition's timer units.
struct Asked {
    Observation::Mode mode = Observation::Correct;
    const char* reading = nullptr;
    bool behind = false;
    bool set = false;
    std::size_t forget = 0;
    const char* timer = "tickwise@";
    std::string_view directory;  // the kept files' directory, full path
    std::optional<float> status_rate, status_off_rate;  // Status: the rate given
    bool automatic = false;      // Correct: at the rates the readings give
};

// What decide() needs, read through the seam. rate: seconds the clock loses
// a day, in range; none for a recording run. off_rate: what the hardware
// clock loses a day, when it has a rate of its own.
Observation observe(Effects& effects, std::optional<float> rate, std::optional<float> off_rate = std::nullopt,
                    const Asked& asked = {});

struct Ran {
    Plan plan;
    Executed done;
};

// A run from the directory's lock to its end: observe, decide, execute.
Ran run_in(Effects& effects, std::optional<float> rate, Report& report, Diagnostics& diagnostics,
           std::optional<float> off_rate = std::nullopt, const Asked& asked = {});

// One run from start to exit, in the current directory. Returns the exit status.
int run(int argc, char** argv, const MessageCatalog& catalog);

}  // namespace tickwise
