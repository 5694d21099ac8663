#pragma once

// What a run saw and what it will do: the observation, and the one pure
// decision that turns it into a plan.

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/effects.h"
#include "core/file_table.h"
#include "core/rate_fit.h"
#include "core/reading_text.h"
#include "report/report.h"

namespace tickwise {

// Everything a run's decision rests on, read before anything is changed.
struct Observation {
    std::optional<float> rate;      // seconds the clock loses a day, in range; none: a recording run
    // Correct, "auto": at the rates the readings give, chosen by the decision
    // (`rate` none); and, decided, the run before they give one: the time
    // since the baseline divided and kept, nothing made due.
    bool automatic = false;
    bool awaiting = false;
    bool by_readings = false;  // decided: the rates are auto's, from the readings' fit
    bool directory_removed = false;
    int clock_error = 0;            // errno of the clock's read, 0 when read
    std::int64_t now = 0;           // the present, seconds since 1970
    StateLoad state;                // not read for a recording run
    bool clock_synchronised = false;  // an NTP service keeps the clock too
    std::optional<float> off_rate;  // what the hardware clock loses a day, in range; none: one rate
    // Read for a correcting run, one rate or two:
    long now_nanoseconds = 0;       // the present's fraction of a second
    int boot_error = 0;             // errno of the boot id's read, 0 when read
    BootClocks boot;
    ClocksLoad clocks;
    int measure_error = ENOENT;     // of the RTC's measure, made on a new boot's first run
    double behind_rtc = 0.0;        // seconds the clock is behind the RTC, when measured
    // Readings of a trusted clock:
    enum Mode { Correct, Reading, ListReadings, ForgetReadings, ForgetReading, Status } mode = Correct;
    // Reading: the true time as typed, or the seconds behind; ForgetReading: the number as typed
    const char* reading = nullptr;
    bool behind = false;            // Reading: the seconds behind
    ReadingText reading_time;       // Reading, not behind: the typed time read in TZ's local time, near `now`
    // Reading: set the clock to it (--set); duvavud.dat is read, and
    // duvavud.clocks with a boot id, to be kept as after a step.
    bool set = false;
    std::size_t forget = 0;         // ForgetReading: the reading's number, from 1
    ReadingsLoad readings;          // the readings file, read in every mode
    std::string_view timer_prefix = "tickwise@";  // the edition's timer units' names start so
    // Reading, ListReadings, Status: the timers of both editions enabled now;
    // Status: the rate asked for in their place (none: each timer's own), the
    // RTC, and the directory.
    TimerNames timers;
    std::optional<float> status_rate, status_off_rate;
    HardwareClockInfo rtc;
    std::string_view directory;     // the kept files' directory, full path; empty: unknown
    // Each kept file as read: what a failed run puts back.
    std::array<FileContent, FILE_COUNT> files;
};

// Whether a correcting run should measure the RTC against the clock, at one
// rate or two: the first run of a boot, with a side file from an earlier one.
bool needs_measure(const Observation& seen);

// Why a run changes nothing and fails, with what its line shows.
struct Refusal {
    enum Kind {
        DirectoryRemoved,
        ClockUnreadable,   // error
        FileUnreadable,    // file, error
        FileRefused,       // file, refused: a link or not a plain file of its own
        RecordAhead,       // record, now
        RecordTooOld,      // record, now
        StepOverADay,      // seconds, elapsed, rate
        NotATime,          // the reading as typed (exit status 2)
        NoSuchTime,        // the reading as typed (exit status 2)
        NotSeconds,        // --behind's value as typed (exit status 2)
        OffsetOverADay,    // offset
        MissesByAnHour,    // offset: how far the reading misses the earlier ones' prediction
        ReadingsDamaged,
        ReadingUnderNtp,   // an NTP service keeps the clock: a reading tells nothing of its rate
        NoSuchReading,     // the number as typed, seconds: the readings kept (exit status 2)
    } kind = DirectoryRemoved;
    const char* text = nullptr;  // the reading as typed
    double offset = 0.0;
    int error = 0;
    FileId file = FileId::State;
    FileRefusal refused = FileRefusal::None;
    std::int64_t record = 0;  // seconds since 1970
    std::int64_t now = 0;
    std::int64_t seconds = 0;
    std::int64_t elapsed = 0;
    float rate = 0.0f;
    bool usage = false;  // the command line's fault: exit status 2, and where to find help
};

// What a reading's or the list's last line advises: to read again for a
// rate, that the fit is too uncertain still, that no timer suits the rate
// (the clock gains, or loses too fast), or a timer unit to enable, in place
// of those enabled now, or that a timer enabled now agrees with the readings.
enum class Advice { ReadAgain, TooUncertain, NoTimerGains, NoTimerFast, EnableTimer, SwitchTimer, TimerAgrees };

// Where each reading stands. Fitted: in the rate, and its offset may be
// made up. Otherwise kept, and given a residual, but neither fitted nor made
// up: LeftOut, before the clock was set by something else or kept by NTP;
// Unconfirmed, more than BIG_OFFSET off with no other reading agreeing yet;
// Outlier, missing the fit of the others by more than OUTLIER_SIGMAS times
// the combined uncertainty (and more than OUTLIER_FLOOR); Shift, an outlier
// the next reading agrees with (the clock was set, or its rate changed);
// Outvoted, a reading alone that the two after it, agreeing with each
// other, disagree with: the likelier slip.
enum class Standing { Fitted, LeftOut, Unconfirmed, Outlier, Shift, Outvoted };

inline constexpr double BIG_OFFSET = 120.0;    // seconds
// auto corrects at each rate less this many of its standard deviations: a
// second ahead is never undone, and the next reading makes up what is left.
inline constexpr double AUTO_SIGMAS = 1.0;
inline constexpr double OUTLIER_SIGMAS = 3.0;
inline constexpr double OUTLIER_FLOOR = 1.0;   // seconds

// What a reading, or the list of them, shows: the readings as kept and the
// fit they give.
struct ReadingsView {
    RateFit fit;                // over the readings Fitted
    std::size_t left_out = 0;   // readings, oldest first, left out: the clock was set by something else after them
    bool left_out_by_ntp = false;  // the last of them: an NTP service kept the clock after it
    std::array<Standing, MAX_READINGS> standing{};
    std::array<double, MAX_READINGS> miss{};  // Outlier, Shift: by how much, seconds
    std::array<double, MAX_READINGS> miss_sigma{};  // and its combined uncertainty
    // More than BIG_OFFSET off and Fitted because this reading agrees; MAX_READINGS: none.
    std::array<std::size_t, MAX_READINGS> confirmed_by{};
    // Fitted and behind, with no earlier reading standing, and not set:
    // nothing yet corroborates its offset, not made up until another agrees.
    std::array<bool, MAX_READINGS> alone{};
    // Unconfirmed, off by about whole quarter hours: a wrong zone's slip,
    // which no other reading confirms (only --set).
    std::array<bool, MAX_READINGS> zone_like{};
    // Outlier against a reading alone (which of the two slipped is not yet
    // known): that reading; MAX_READINGS: none.
    std::array<std::size_t, MAX_READINGS> against_alone{};
    std::size_t outvoted_now = MAX_READINGS;  // a reading's run: the reading it has just outvoted
    std::size_t owed = MAX_READINGS;  // the latest Fitted reading, whose offset a correcting run may owe; none: MAX_READINGS
    double off_share = 0.0;     // of the readings' span the machine was off or suspended
    std::int64_t read_again = 0;  // when no rate yet: the moment to read again, seconds since 1970; 0: none
    // With a rate: when the clock, corrected at it, may be a second off, so
    // that a reading is due; seconds since 1970, 0: none.
    std::int64_t reading_due = 0;
    Advice advice = Advice::ReadAgain;
    std::size_t agreeing = 0;     // TimerAgrees: which of the timers enabled now
    // One rate, though the readings hold off time: say why (the shares too
    // alike, or the off rate not known well enough).
    enum OneRateWhy { NoWhy, SharesAlike, OffRateUncertain } one_rate_why = NoWhy;
};

// What is owed now at a rate, as a correcting run at it would find it.
struct StatusOwed {
    bool parsed = false;            // the timer's instance is a rate, or auto
    bool automatic = false;         // auto: at the rates below, the readings' less their uncertainty
    float rate = 0.0f;
    std::optional<float> off_rate;
    bool known = false;             // a usable duvavud.dat: the total below
    float total = 0.0f;             // seconds
};

// What --status shows: each line chosen here, worded in report/lines.
struct StatusView {
    FileStatus state = FileStatus::Missing;  // Ok, Missing, or not usable (Damaged and the rest)
    StateRecord record;
    TimerNames timers;
    std::array<StatusOwed, TimerNames::MAX> owed;  // one per timer; the first alone for a rate given
    bool rate_given = false;
    FileStatus readings = FileStatus::Missing;
    double now_offset = RateFit::NaN;       // seconds behind now by the fit (negative: ahead)
    double now_sigma = RateFit::NaN;        // its uncertainty, one standard deviation
    bool measured_known = false;            // duvavud.clocks with this duvavud.dat
    double measured = 0.0;                  // seconds the boots' reads of the RTC left behind
    HardwareClockInfo rtc;
    bool ntp = false;
};

struct Plan {
    // Refuse: change nothing and fail. Record: save a new baseline. Report:
    // print what was measured, nothing due. Step: print it, save, step.
    // Reading: keep a reading and say what it gives; ListReadings: say what
    // they give; ForgetReadings: remove them; ForgetReading: save them
    // without one; Status: say what is kept and owed, changing nothing.
    enum Kind { Refuse, Record, Report, Step, Reading, ListReadings, ForgetReadings, ForgetReading, Status } kind = Refuse;
    Refusal refusal;                      // Refuse
    StateFault damage = StateFault::None;  // Record: the damage it replaces
    StateRecord record;                   // Record, Step, a rebased Reading: what is saved
    StateRecord old_record;               // Step, a rebased Reading: what goes back when the clock refuses
    Measurement measurement;              // Report, Step
    float total = 0.0f;                   // Report, Step: seconds owed
    std::int64_t seconds = 0;             // Step: what the clock receives
    bool ntp_warning = false;             // Step, a set Reading: another corrector keeps the clock
    // Reading with --set: ns the clock is set by, forward (negative: back),
    // after the files are saved; the RTC set after it.
    std::optional<std::int64_t> set_by;
    bool rebased = false;                 // set_by: duvavud.dat saved as `record`, the moment set
    // The side file, kept with one rate or two wherever the boot id is read:
    // two rates counted as one this run, and why; BootsUncounted: one rate,
    // the side file damaged, what the boots measured left out.
    enum Note { NoNote, ClocksMissing, ClocksDamaged, ClocksMismatched, NoBootId, BootsUncounted } note = NoNote;
    int note_error = 0;                   // NoBootId: why
    std::optional<ClocksRecord> clocks;   // the side file to save, after the state file
    bool set_rtc = false;                 // the RTC set at every run, step or not
    // Readings:
    // Report, Step, Reading: the readings file to save; ListReadings,
    // ForgetReadings: as read. A step that fails puts back its step and the
    // latest reading's owing.
    std::optional<ReadingsRecord> readings;
    bool reading_owed = false;            // Step: the latest reading is owed by this step
    bool readings_unusable = false;       // Report, Step: duvavud.readings kept but not usable: not counted
    ReadingsView view;                    // Reading, ListReadings
    bool readings_exist = false;          // ForgetReadings: there is a file to remove
    // ForgetReading: the number forgotten, and what its line says of the rest.
    std::size_t forgotten = 0;
    enum Forgot { Renumbered, LatestForgotten, OnlyForgotten } forgot = Renumbered;
    TimerNames timers;                    // Reading, ListReadings: the timers of both editions enabled now
    FileStatus readings_found = FileStatus::Missing;  // ForgetReadings: the file as read
    std::string_view directory;           // the kept files' directory, full path; empty: unknown
    StatusView status;                    // Status
    // auto: the readings' fit and the rates corrected at (each less
    // AUTO_SIGMAS of its uncertainty); none known: the run awaits a rate.
    struct Automatic {
        bool used = false;
        FitKind kind = FitKind::None;
        double rate = 0.0, rate_sigma = 0.0, off_rate = 0.0, off_rate_sigma = 0.0;  // the fit's, s a day
        float at = 0.0f, off_at = 0.0f;  // corrected at
        enum Awaiting { NotAwaiting, NoReadings, ReadAgain, Unchecked, Disputed, TwoRatesNeeded, TooFast } awaiting = NotAwaiting;
        std::int64_t read_again = 0;     // ReadAgain, Unchecked: when, seconds since 1970
        bool reading_due = false;        // a reading is due, and this run says so (once a day)
    } automatic;
};

Plan decide(const Observation& seen);

// What a plan does to the files, in the table's order, from its records.
struct FileChanges {
    std::array<FileChange, FILE_COUNT> change;
    std::size_t count = 0;
};
FileChanges file_changes(const Plan& plan);

}  // namespace tickwise
