// The English edition's texts, in ASCII; its errno texts are the C library's.

#include "report/catalog.h"

namespace tickwise {

extern constexpr MessageCatalog CATALOG_EN = {
    "tickwise_en",
    "Usage: tickwise_en [--dry-run] [RATE]\n"
    "       tickwise_en --help | --version\n"
    "Steps a slow clock forward by the seconds it has lost. RATE is the seconds\n"
    "the clock loses a day, with decimals if need be (10.4 or 10,4). The state\n"
    "is kept in duvavud.dat in the current directory; without RATE, or without\n"
    "that file, the present time is recorded as a new baseline.\n"
    "  --dry-run  report as with RATE, but change nothing\n"
    "  --help     show this help\n"
    "  --version  show the version\n",
    {
        "    *--- Tickwise clock drift corrector ---* \n\n\n",
        " Steps a slow clock forward by the seconds it has lost\n",
        "Last Update %s\n",
        "Now ------- %s\n",
        "Difference  %f\n",
        "Delay ----- %f\n\n",
        "Delay %f ",
        "Delayed %f ",
        "Accumulated %f ",
        "\n",
        "Before %d:%d:%d:%d ",
        "Now %d:%d:%d:%d ",
    },
    {
        "cannot use the current directory, which was removed",
        "cannot remove duvavud.dat.new, left by an earlier run",
        "cannot read the clock",
        "cannot read duvavud.dat",
        "will not read duvavud.dat: it is a symbolic link, which is never followed",
        "will not read duvavud.dat: it is not a regular file",
        "will not read duvavud.dat: it has other hard links, and a save would split them",
        "recording a new baseline over a damaged duvavud.dat: shorter than 8 bytes",
        "recording a new baseline over a damaged duvavud.dat: the carried delay is not a number",
        "recording a new baseline over a damaged duvavud.dat: the carried delay is negative",
        "recording a new baseline over a damaged duvavud.dat: the carried delay is infinite",
        "recording a new baseline over a damaged duvavud.dat: the carried delay is a second or more",
        "cannot record duvavud.dat",
        "unrecognised option '%s'",
        "rate out of range: %s (a clock cannot lose or gain a day a day or more)",
        "will not correct from duvavud.dat of %s, more than a day ahead of the clock's %s: "
        "check the clock; a run without a rate records a new baseline",
        "will not correct from duvavud.dat of %s, more than ten years before the clock's %s: "
        "check the clock; a run without a rate records a new baseline",
        "will not step the clock by %s s, more than a day, owed over %s s at %s s a day: "
        "check the clock; a run without a rate records a new baseline",
        "warning: an NTP service also keeps this clock: two correctors will fight",
        "cannot save duvavud.dat",
        "cannot set the clock",
        "%s: %s (and cannot put the old record back: %s; duvavud.dat holds the new one, so this correction is lost)",
        "cannot open the hardware clock %s: %s (the correction will not survive a power-off)",
        "cannot read /etc/adjtime: %s (the correction will not survive a power-off)",
        "cannot read the clock for the hardware clock: %s (the correction will not survive a power-off)",
        "cannot set the hardware clock %s: %s (the correction will not survive a power-off)",
        "cannot open the current directory",
        "cannot lock the current directory: another process has held its lock for 10 s",
        "cannot lock the current directory",
        "cannot write the report",
        "dry run: a real run would stop there; nothing was changed",
        "dry run: would save duvavud.dat and step the clock by %s s",
        "dry run: would record a new baseline in duvavud.dat",
        "dry run: nothing is due: would change nothing",
        "dry run: would set the hardware clock %s to %s local time",
        "dry run: would set the hardware clock %s to %s UTC",
        "warning: the rate '%s' has no digits and counts as 0: nothing will be corrected",
        "recorded a new baseline in %s",
        "%s: %s (the old record is back in duvavud.dat, but may not be on disk yet: %s)",
        "dry run: a real run would save duvavud.dat and step the clock by %s s, then stop there; nothing was changed",
        "will not use duvavud.clocks: it is a link or not a plain file of its own",
        "cannot read duvavud.clocks",
        "cannot save duvavud.clocks",
        "warning: %s: this run counts all the time since the last correction at the first rate, and writes the file anew",
        "duvavud.clocks is missing",
        "duvavud.clocks is damaged",
        "duvavud.clocks belongs to another duvavud.dat",
        "warning: cannot read this boot's id: %s: this run counts all the time at the first rate",
        "Unknown error %s",
    },
    {},
};

static_assert(converts_to_utf8(CATALOG_EN));

}  // namespace tickwise
