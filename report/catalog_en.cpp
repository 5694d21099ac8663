// The English edition's texts, in ASCII; its errno texts are the C library's.

#include "report/catalog.h"

namespace tickwise {

// Holds the English edition's wording as one compile-time constant, which the assertion at the end
// checks. Entries in .texts have no key, so their order is their meaning; .diagnostics pairs each
// text with its key, so a line there is found by key and not by its neighbours. Placeholders are
// filled by position: a reworded text must keep their number, kind and order. READING_OUTLIER, for
// instance, has four %s: reading, seconds missed, uncertainty, and the reading again. Diagnostics
// use %s even for numbers, so those must arrive already formatted, while .texts takes raw %f and
// %d. The extern gives this constant external linkage, which namespace-scope constants otherwise
// lack.
extern constexpr MessageCatalog CATALOG_EN = {
    .program = "tickwise_en",
    .usage =
        "Usage: tickwise_en [--dry-run] [--quiet] [RATE[:OFFRATE]]\n"
        "       tickwise_en [--dry-run] [--set] --reading TIME | --behind SECONDS\n"
        "       tickwise_en --readings | --forget-reading N | --forget-readings\n"
        "       tickwise_en --status [RATE[:OFFRATE]]\n"
        "       tickwise_en --help | --version\n"
        "Steps a slow clock forward by the seconds it has lost. RATE is the seconds\n"
        "the clock loses a day, with decimals if need be (10.4 or 10,4); OFFRATE,\n"
        "after a colon, what the hardware clock loses a day while the machine is off\n"
        "or suspended. The state is kept in duvavud.dat in the current directory (or\n"
        "DIR); without RATE, or without that file, the present time is recorded as a\n"
        "new baseline. RATE auto corrects at the rates the readings give, at each run.\n"
        "  --dry-run          report as with RATE, but change nothing\n"
        "  -q, --quiet        say nothing when a new baseline is recorded\n"
        "  --reading TIME     the true time now, from a trusted clock:\n"
        "                     'YYYY-MM-DD HH:MM:SS' or HH:MM:SS, local time; the\n"
        "                     readings give the rate (+-S after it: its uncertainty)\n"
        "  --behind SECONDS   the clock is SECONDS behind (negative: ahead)\n"
        "  --set              with a reading: set the clock to it, forward or back\n"
        "  --readings         list the readings and the rate they give\n"
        "  --forget-reading N drop reading N, as --readings numbers them\n"
        "  --forget-readings  start the readings over\n"
        "  --status           show what is kept, what the timers enabled now (or\n"
        "                     RATE) owe, and the clock by the readings; changes nothing\n"
        "  --directory DIR    keep the files in DIR, not the current directory\n"
        "  -h, --help         show this help\n"
        "  -V, --version      show the version\n",
    .try_help = "Try 'tickwise_en --help' for more information.",
    .timer = "tickwise@",
    .decimal_point = '.',
    .texts = {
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
    .diagnostics = by_key({
        {DIAG_DIRECTORY_REMOVED, "cannot use the current directory, which was removed"},
        {DIAG_CANNOT_REMOVE_LEFTOVER, "cannot remove %s, left by an earlier run: %s"},
        {DIAG_CANNOT_READ_CLOCK, "cannot read the clock"},
        {DIAG_CANNOT_READ_STATE, "cannot read duvavud.dat"},
        {DIAG_REFUSED_SYMLINK, "will not read %s: it is a symbolic link, which is never followed"},
        {DIAG_REFUSED_NOT_REGULAR, "will not read %s: it is not a regular file"},
        {DIAG_REFUSED_HARD_LINKS, "will not read %s: it has other hard links, and a save would split them"},
        {DIAG_DAMAGED_SHORT, "recording a new baseline over a damaged duvavud.dat: shorter than 8 bytes"},
        {DIAG_DAMAGED_NAN_CARRY, "recording a new baseline over a damaged duvavud.dat: the carried delay is not a number"},
        {DIAG_DAMAGED_NEGATIVE_CARRY, "recording a new baseline over a damaged duvavud.dat: the carried delay is negative"},
        {DIAG_DAMAGED_INFINITE_CARRY, "recording a new baseline over a damaged duvavud.dat: the carried delay is infinite"},
        {DIAG_DAMAGED_CARRY_OVER_A_SECOND,
         "recording a new baseline over a damaged duvavud.dat: the carried delay is a second or more"},
        {DIAG_CANNOT_RECORD_STATE, "cannot record %s"},
        {DIAG_BASELINE_RECORDED, "recorded a new baseline in %s"},
        {DIAG_UNKNOWN_OPTION, "unrecognised option '%s'"},
        {DIAG_RATE_OUT_OF_RANGE, "rate out of range: %s (a clock cannot lose or gain a day a day or more)"},
        {DIAG_RATE_NO_DIGITS, "warning: the rate '%s' has no digits and counts as 0: nothing will be corrected"},
        {DIAG_RECORD_AHEAD,
         "will not correct from duvavud.dat of %s, more than a day ahead of the clock's %s: "
         "check the clock; a run without a rate records a new baseline"},
        {DIAG_RECORD_TOO_OLD,
         "will not correct from duvavud.dat of %s, more than ten years (3652.425 days) before the clock's %s: "
         "check the clock; a run without a rate records a new baseline"},
        {DIAG_STEP_OVER_A_DAY,
         "will not step the clock by %s s, more than a day, owed over %s s at %s s a day: "
         "check the clock; a run without a rate records a new baseline"},
        {DIAG_NTP_WARNING, "warning: an NTP service also keeps this clock: two correctors will fight"},
        {DIAG_CANNOT_SAVE_STATE, "cannot save %s"},
        {DIAG_CANNOT_SET_CLOCK, "cannot set the clock"},
        {DIAG_CANNOT_RESTORE,
         "%s: %s (and cannot put the old record back: %s; duvavud.dat holds the new one, so this correction is lost)"},
        {DIAG_RESTORED_NOT_FLUSHED, "%s: %s (the old record is back in duvavud.dat, but may not be on disk yet: %s)"},
        {DIAG_CANNOT_OPEN_RTC, "cannot open the hardware clock %s: %s (the correction will not survive a power-off)"},
        {DIAG_CANNOT_READ_ADJTIME, "cannot read /etc/adjtime: %s (the correction will not survive a power-off)"},
        {DIAG_CANNOT_READ_CLOCK_FOR_RTC,
         "cannot read the clock for the hardware clock: %s (the correction will not survive a power-off)"},
        {DIAG_CANNOT_SET_RTC, "cannot set the hardware clock %s: %s (the correction will not survive a power-off)"},
        {DIAG_CANNOT_OPEN_DIRECTORY, "cannot open the directory %s"},
        {DIAG_LOCK_HELD, "cannot lock %s: another process has held its lock for 10 s"},
        {DIAG_CANNOT_LOCK, "cannot lock %s"},
        {DIAG_CANNOT_WRITE_REPORT, "cannot write the report"},
        {DIAG_DRY_RUN_STOPPED, "dry run: a real run would stop there; nothing was changed"},
        {DIAG_DRY_RUN_STEP, "dry run: would save duvavud.dat and step the clock by %s s"},
        {DIAG_DRY_RUN_BASELINE, "dry run: would record a new baseline in duvavud.dat"},
        {DIAG_DRY_RUN_NOTHING, "dry run: nothing is due: would change nothing"},
        {DIAG_DRY_RUN_RTC_LOCAL, "dry run: would set the hardware clock %s to %s local time"},
        {DIAG_DRY_RUN_RTC_UTC, "dry run: would set the hardware clock %s to %s UTC"},
        {DIAG_DRY_RUN_STEP_THEN_STOPPED,
         "dry run: a real run would save duvavud.dat and step the clock by %s s, then stop there; nothing was changed"},
        {DIAG_CANNOT_READ_CLOCKS, "cannot read duvavud.clocks"},
        {DIAG_CANNOT_SAVE_CLOCKS, "cannot save %s"},
        {DIAG_CLOCKS_ONE_RATE,
         "warning: %s: this run counts all the time since the last correction at the first rate, and writes the file anew"},
        {DIAG_CLOCKS_BOOTS_UNCOUNTED,
         "warning: duvavud.clocks is damaged: this run leaves out what the boots since the last correction lost, "
         "and writes the file anew"},
        {DIAG_CLOCKS_MISSING, "duvavud.clocks is missing"},
        {DIAG_CLOCKS_DAMAGED, "duvavud.clocks is damaged"},
        {DIAG_CLOCKS_MISMATCHED, "duvavud.clocks belongs to another duvavud.dat"},
        {DIAG_NO_BOOT_ID, "warning: cannot read this boot's id: %s: this run counts all the time at the first rate"},
        {DIAG_NOT_A_TIME, "not a time: '%s' (give YYYY-MM-DD HH:MM:SS or HH:MM:SS, local time)"},
        {DIAG_NO_SUCH_TIME, "no such date or time here: '%s' (check the date, and TZ across a daylight-saving change)"},
        {DIAG_NOT_SECONDS, "not a number of seconds: '%s'"},
        {DIAG_OPTION_NEEDS_VALUE, "option '%s' needs a value"},
        {DIAG_OFFSET_OVER_A_DAY,
         "will not keep the reading: the clock would be %s s off, more than a day: check the reading's date and time"},
        {DIAG_READING_MISSES,
         "will not keep the reading: it misses what the earlier readings predict by %s s, more than allowed "
         "(half an hour and, while the readings span less than a day, 1000 s more for each day since the last "
         "one): check the time typed, TZ and daylight saving, or start over with --forget-readings"},
        {DIAG_DAMAGED_READINGS, "duvavud.readings is damaged: --forget-readings starts the readings over"},
        {DIAG_CANNOT_READ_READINGS, "cannot read duvavud.readings"},
        {DIAG_CANNOT_SAVE_READINGS, "cannot save %s"},
        {DIAG_CANNOT_REMOVE_READINGS, "cannot remove %s"},
        {DIAG_READINGS_FORGOTTEN, "forgot %s readings: removed %s"},
        {DIAG_NO_READINGS_TO_FORGET, "no readings to forget"},
        {DIAG_DRY_RUN_FORGET, "dry run: would remove duvavud.readings"},
        {DIAG_DRY_RUN_KEEP_CLOCKS, "dry run: nothing is due: would save duvavud.clocks and set the hardware clock"},
        {DIAG_DRY_RUN_KEEP_READINGS, "dry run: nothing is due: would save duvavud.readings, counting this run"},
        {DIAG_READINGS_NOT_COUNTED, "warning: duvavud.readings cannot be used, so this run is not counted in it: --forget-readings starts the readings over"},
        {DIAG_OFF_RATE_NO_DIGITS, "no second rate after the colon: '%s'"},
        {DIAG_DRY_RUN_READING, "dry run: would keep the reading in duvavud.readings"},
        {DIAG_TWO_ACTIONS, "'%s' and '%s' cannot go together: give one of them"},
        {DIAG_OPTION_TWICE, "'%s' is given twice: give it once"},
        {DIAG_EXTRA_RATE, "extra argument '%s': give one RATE, or RATE:OFFRATE as one word"},
        {DIAG_RATE_WITH_OPTION, "extra argument '%s': %s takes no rate"},
        {DIAG_QUOTE_READING, "not a time: '%s' (quote a date and time together: --reading '%s %s')"},
        {DIAG_RATE_MALFORMED, "not a rate: '%s' (give RATE or RATE:OFFRATE, decimal numbers such as 10.4 or 10.4:-2.1)"},
        {DIAG_SET_WITHOUT_READING, "'--set' sets the clock to a reading: give it with --reading TIME or --behind SECONDS"},
        {DIAG_NOT_A_READING_NUMBER, "not a reading number: '%s' (give a number from 1, as --readings lists them)"},
        {DIAG_NO_SUCH_READING, "no reading '%s' to forget: %s kept, numbered from 1 as --readings lists them"},
        {DIAG_READING_FORGOTTEN, "forgot reading %s: the readings after it are numbered one less now (%s kept)"},
        {DIAG_LATEST_READING_FORGOTTEN, "forgot reading %s, the latest: the others keep their numbers (%s kept)"},
        {DIAG_ONLY_READING_FORGOTTEN, "forgot reading 1, the only one: no readings kept"},
        {DIAG_DRY_RUN_FORGET_READING, "dry run: would forget reading %s in duvavud.readings"},
        {DIAG_DRY_RUN_SET_FORWARD, "dry run: would keep the reading and set the clock %s s forward"},
        {DIAG_DRY_RUN_SET_BACK, "dry run: would keep the reading and set the clock %s s back"},
        {DIAG_OFFSET_FAR_OVER_A_DAY,
         "will not keep the reading: the clock would be more than 31 years off: check the reading's date and time"},
        {READING_BEHIND, "reading %s: the clock is %s s behind (+-%s s)"},
        {READING_AHEAD, "reading %s: the clock is %s s ahead (+-%s s)"},
        {READING_SINCE, "since reading %s, %s days before: lost %s s, %s s of it stepped by tickwise"},
        {READING_LEFT_OUT, "readings before %s left out: the clock was set by something else after them"},
        {READING_RATE, "rate: %s s a day (+-%s)"},
        {READING_RATES, "rates: %s s a day running (+-%s), %s s a day off or suspended (+-%s)"},
        {READING_ONE_RATE_WHY,
         "one rate: the readings hold running and off time in shares too alike to tell the hardware clock's rate"},
        {READING_SWITCH_TIMER, "to use it: systemctl disable --now %s; systemctl enable --now %s"},
        {READING_ENABLE_TIMER, "to use it: systemctl enable --now %s"},
        {READING_NO_TIMER_GAINS, "no timer: at %s s a day the clock gains, and tickwise only puts a clock forward"},
        {READING_NO_TIMER_FAST, "no timer: %s s a day is 1000 s a day or more: check the readings"},
        {READING_READ_AGAIN, "no rate yet: the readings span less than a day; read again after %s"},
        {READING_TOO_UNCERTAIN, "no rate yet: %s s a day (+-%s) is not yet known to a tenth; read again after %s"},
        {READING_LISTED, "reading %s: %s, %s s behind (+-%s s), residual %s s"},
        {READING_LISTED_ALONE, "reading %s: %s, %s s behind (+-%s s)"},
        {READING_UNCONFIRMED,
         "reading %s is more than 2 minutes off: it is not made up until another reading agrees with it; take one "
         "more a minute from now, or drop it with --forget-reading %s"},
        {READING_CONFIRMED, "reading %s agrees with reading %s: the next correcting run makes it up"},
        {READING_OUTLIER,
         "reading %s misses the other readings by %s s (+-%s s): it is kept but left out of the rate and not made "
         "up; if it was a slip, drop it with --forget-reading %s"},
        {READING_SHIFT,
         "the readings %s and %s agree with each other but not with the earlier ones: the clock was set, or its rate "
         "changed; neither is used until you choose: drop them with --forget-reading %s (twice), or start over "
         "with --forget-readings"},
        {READING_NOT_FITTED, "reading %s is left out of the rate: %s"},
        {READING_WHY_UNCONFIRMED, "more than 2 minutes off, and no other reading agrees with it yet"},
        {READING_WHY_OUTLIER, "it misses the others by more than three times their uncertainty"},
        {READING_WHY_SHIFT, "it agrees with its neighbour but not with the earlier readings"},
        {READING_ONE_RATE_UNCERTAIN,
         "one rate: the rate while off or suspended is not yet known to a tenth; readings before and after "
         "power-offs or nights tell it"},
        {READING_TIMER_AGREES, "the timer in use, %s, agrees with the readings"},
        {READING_TIMERS_TWICE, "warning: %s tickwise timers are enabled, and each would correct the clock: keep one"},
        {READING_LEFT_OUT_NTP, "readings before %s left out: an NTP service kept the clock after them"},
        {DIAG_READING_UNDER_NTP,
         "will not keep the reading: an NTP service keeps this clock, and readings cannot find its rate while it "
         "does: stop it (timedatectl set-ntp false), or let it keep the clock instead of tickwise"},
        {READING_SET_FORWARD, "set the clock %s s forward to the reading"},
        {READING_SET_BACK, "set the clock %s s back to the reading"},
        {READING_NONE, "no readings kept in %s"},
        {DIAG_RUN_AS_ROOT, " (run it as root, or through the timer)"},
        {DIAG_WAITING_FOR_LOCK, "waiting for another tickwise run to finish in %s"},
        {DIAG_WAITING_FOR_RTC, "waiting for the hardware clock %s to turn its second"},
        {DIAG_FIRST_READING, "kept the first reading in %s"},
        {DIAG_ONE_READING_FORGOTTEN, "forgot 1 reading: removed %s"},
        {DIAG_DAMAGED_READINGS_REMOVED, "forgot the readings: removed the damaged %s"},
        {DIAG_UNREAD_READINGS_REMOVED, "forgot the readings: removed %s, which could not be read"},
        {DIAG_DRY_RUN_KEEP_CLOCKS_NO_RTC, "dry run: nothing is due: would save duvavud.clocks (there is no hardware clock to set)"},
        {READING_FILE, "readings in %s:"},
        {READING_LISTED_AHEAD, "reading %s: %s, %s s ahead (+-%s s), residual %s s"},
        {READING_LISTED_ALONE_AHEAD, "reading %s: %s, %s s ahead (+-%s s)"},
        {READING_SINCE_GAINED, "since reading %s, %s days before: gained %s s, with %s s stepped by tickwise"},
        {READING_ALONE,
         "reading %s is not made up until another reading agrees with it: take one more a minute from now, or "
         "set the clock to it with --set"},
        {READING_ZONE_LIKE,
         "reading %s is off by about a whole number of quarter hours, as a wrong time zone or daylight saving puts a "
         "reading: it is not made up, even when another agrees; check TZ, or if the clock really is that far off, "
         "set it with --set"},
        {READING_DUE_AFTER, "next reading due after %s, when the clock may be a second off"},
        {DIAG_AUTO_NO_READINGS,
         "no readings yet, so no rate: nothing is corrected until they give one; take the first: tickwise_en "
         "--reading HH:MM:SS --set"},
        {DIAG_AUTO_READ_AGAIN, "no rate yet from the readings: nothing is corrected until they give one; read again after %s"},
        {DIAG_AUTO_UNCHECKED,
         "the readings just define a rate, and no other checks it: nothing is corrected until one more agrees; read "
         "again after %s"},
        {DIAG_AUTO_DISPUTED,
         "the readings disagree: two agree with each other but not with the earlier ones (tickwise_en --readings "
         "names them); nothing is corrected until you drop the slip with --forget-reading"},
        {DIAG_AUTO_TWO_RATES_NEEDED,
         "the readings hold time off at a rate they cannot tell from the running one yet: nothing is corrected until "
         "readings just before a power-off and just after the boot tell it"},
        {DIAG_AUTO_TOO_FAST,
         "the readings give %s s a day, 1000 s a day or more: nothing is corrected; check them (tickwise_en --readings)"},
        {DIAG_AUTO_RATE, "at %s s a day: the readings' rate, %s (+-%s), less half its +- so that the clock errs behind"},
        {DIAG_AUTO_RATES,
         "at %s s a day running and %s off: the readings' rates, %s (+-%s) and %s (+-%s), each less half its +- so "
         "that the clock errs behind"},
        {DIAG_READING_DUE, "a reading is due: tickwise_en --reading HH:MM:SS"},
        {READING_DISAGREES,
         "reading %s disagrees with reading %s by %s s (+-%s s): one of them is a slip, and neither is made up; "
         "take one more a minute from now to tell which"},
        {READING_OUTVOTED,
         "reading %s is outvoted: the readings %s and %s agree with each other but not with it; it is kept but "
         "not used: if it was a slip, drop it with --forget-reading %s"},
        {READING_WHY_OUTVOTED, "the two readings after it agree with each other but not with it"},
        {STATUS_DIRECTORY, "directory: %s"},
        {STATUS_RECORD, "last correction: %s, carrying %s s"},
        {STATUS_NO_RECORD, "last correction: none; a run without a rate records a baseline"},
        {STATUS_RECORD_UNUSABLE, "last correction: duvavud.dat cannot be used; a run without a rate records a new baseline"},
        {STATUS_TIMER, "timer enabled: %s"},
        {STATUS_NO_TIMER, "timer enabled: none"},
        {STATUS_OWED, "at %s s a day: %s s owed now"},
        {STATUS_OWED_TWO, "at %s s a day running, %s s a day off: %s s owed now"},
        {STATUS_OWED_UNKNOWN, "at %s: nothing owed can be told without a usable duvavud.dat"},
        {STATUS_AUTO_NO_RATE, "auto: no rate from the readings yet, so nothing is owed"},
        {STATUS_READINGS, "readings taken: %s, from %s to %s (%s days)"},
        {STATUS_NO_READINGS, "readings: none"},
        {STATUS_READINGS_UNUSABLE, "readings: duvavud.readings cannot be used; --forget-readings starts them over"},
        {STATUS_BEHIND_NOW, "the clock now, by the readings: %s s behind (+-%s s)"},
        {STATUS_AHEAD_NOW, "the clock now, by the readings: %s s ahead (+-%s s)"},
        {STATUS_MEASURED, "boots since the last correction: the kernel's reads of the hardware clock left the clock %s s behind"},
        {STATUS_RTC_UTC, "hardware clock: %s, in UTC"},
        {STATUS_RTC_LOCAL, "hardware clock: %s, in local time"},
        {STATUS_RTC_ADJTIME, "hardware clock: %s, in UTC or local time: cannot read /etc/adjtime: %s"},
        {STATUS_NO_RTC, "hardware clock: none"},
        {STATUS_NTP, "NTP: a time service keeps the clock; tickwise is not needed beside it"},
        {STATUS_NO_NTP, "NTP: no time service keeps the clock"},
        {DIAG_UNKNOWN_ERROR, "Unknown error %s"},
    }),
    .errors = {},
};

// Runs catalogue_fault over the finished catalogue while compiling, so a catalogue that it faults
// stops the build instead of showing up when a message is printed. This works only because
// CATALOG_EN is constexpr and fully defined above: the call has to be a constant expression to
// serve as a template argument. Passing the result through CatalogueCheck, rather than comparing
// it inside the assertion, makes it part of a type, so the compiler's error can show which value
// came back. After editing a text or adding a key, a failure here points to the table above, not
// to this line.
static_assert(CatalogueCheck<catalogue_fault(CATALOG_EN)>::passed);

}  // namespace tickwise
