// The run sequence. Only run() writes: the report first, then the diagnostics.

#include "core/run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/command_line.h"
#include "core/reading_text.h"
#include "platform/files.h"
#include "platform/io.h"
#include "platform/signals.h"
#include "report/lines.h"

namespace tickwise {

namespace {

// What is said while a run waits, on standard error at once.
struct Waiting {
    const MessageCatalog& catalog;
    Encoding encoding;
    const Diagnostics& named;  // holds the directory's full path
};

void say_waiting_for_lock(void* context) {
    const Waiting& w = *static_cast<const Waiting*>(context);
    Diagnostics line(w.catalog, w.encoding);
    line.line<DIAG_WAITING_FOR_LOCK>(w.named.directory());
    line.flush(STANDARD_ERROR);
}

void say_waiting_for_rtc(void* context, const char* device) {
    const Waiting& w = *static_cast<const Waiting*>(context);
    Diagnostics line(w.catalog, w.encoding);
    line.line<DIAG_WAITING_FOR_RTC>(device);
    line.flush(STANDARD_ERROR);
}

// Whether the command line is refused before anything is read, and its line:
// every option, the rate, and the reading's text as far as it can be read
// without the clock and the zone.
bool refuse_command_line(const Arguments& args, const Rate& rate, Diagnostics& diagnostics) {
    using V = Diagnostics::Value;
    switch (args.action) {
    case Arguments::Unknown: diagnostics.line<DIAG_UNKNOWN_OPTION>(V::echo(args.unknown)); return true;
    case Arguments::Missing: diagnostics.line<DIAG_OPTION_NEEDS_VALUE>(V::echo(args.unknown)); return true;
    case Arguments::Twice:
        if (std::strcmp(args.first, args.unknown) == 0) diagnostics.line<DIAG_OPTION_TWICE>(args.first);
        else diagnostics.line<DIAG_TWO_ACTIONS>(args.first, args.unknown);
        return true;
    case Arguments::Extra:
        if (args.first != nullptr) diagnostics.line<DIAG_RATE_WITH_OPTION>(V::echo(args.unknown), args.first);
        else diagnostics.line<DIAG_EXTRA_RATE>(V::echo(args.unknown));
        return true;
    case Arguments::Unquoted:
        diagnostics.line<DIAG_QUOTE_READING>(V::echo(args.reading), V::echo(args.reading), V::echo(args.unknown));
        return true;
    case Arguments::SetAlone: diagnostics.line<DIAG_SET_WITHOUT_READING>(); return true;
    case Arguments::ForgetOne:
        if (args.forget != 0) return false;
        diagnostics.line<DIAG_NOT_A_READING_NUMBER>(V::echo(args.reading));
        return true;
    case Arguments::Reading:
        if (args.behind && !parse_offset(args.reading, BEHIND_SIGMA).ok) {
            diagnostics.line<DIAG_NOT_SECONDS>(V::echo(args.reading));
            return true;
        }
        if (!args.behind && !reading_time_well_formed(args.reading, READING_SIGMA)) {
            diagnostics.line<DIAG_NOT_A_TIME>(V::echo(args.reading));
            return true;
        }
        return false;
    case Arguments::Run:
    case Arguments::Status:
        if (args.rate == nullptr || args.automatic) return false;
        if (!rate.well_formed) {
            diagnostics.line<DIAG_RATE_MALFORMED>(V::echo(args.rate));
        } else if (rate.off_per_day && !rate.off_has_digits) {
            diagnostics.line<DIAG_OFF_RATE_NO_DIGITS>(V::echo(args.rate));
        } else if (!rate.in_range) {
            diagnostics.line<DIAG_RATE_OUT_OF_RANGE>(V::echo(args.rate));
        } else {
            return false;
        }
        return true;
    case Arguments::Help:
    case Arguments::Version:
    case Arguments::Readings:
    case Arguments::Forget: return false;
    }
    return false;
}

// The directory to work in, --directory's or the current one; its full
// path is set on the diagnostics (the name as given when it cannot be told).
const char* named_directory(const Arguments& args, char (&path)[4096], Diagnostics& diagnostics) {
    const char* given = args.directory != nullptr ? args.directory : ".";
    diagnostics.set_directory(directory_path(given, path, sizeof path) == 0 ? std::string_view(path) : given);
    return given;
}

}  // namespace

Observation observe(Effects& effects, std::optional<float> rate, std::optional<float> off_rate, const Asked& asked) {
    Observation seen;
    seen.mode = asked.mode;
    seen.reading = asked.reading;
    seen.behind = asked.behind;
    seen.set = asked.set && seen.mode == Observation::Reading;
    seen.forget = asked.forget;
    seen.timer_prefix = asked.timer;
    seen.directory = asked.directory;
    seen.status_rate = asked.status_rate;
    seen.status_off_rate = asked.status_rate ? asked.status_off_rate : std::nullopt;
    const bool status = seen.mode == Observation::Status;
    seen.rate = seen.mode == Observation::Correct ? rate : std::nullopt;
    seen.off_rate = seen.rate ? off_rate : std::nullopt;
    seen.automatic = asked.automatic && seen.mode == Observation::Correct;
    // auto corrects at rates the decision finds; it reads what any correcting run reads, and the side file.
    const bool correct = seen.rate || seen.automatic;
    seen.directory_removed = effects.directory_removed();
    Instant now;
    seen.clock_error = effects.read_clock(now);
    seen.now = now.seconds;
    seen.now_nanoseconds = now.nanoseconds;
    // Without a rate the state is not read: the run records, as asked.
    if ((correct || status) && !seen.directory_removed && seen.clock_error == 0) {
        seen.state = load_file<StateCodec>(effects, seen.files);
        if (seen.state.status == FileStatus::Ok || status) seen.clock_synchronised = effects.clock_synchronised();
    }
    if (seen.directory_removed || seen.clock_error != 0) return seen;
    // The readings: in their own modes, and for a correcting run to count itself in.
    const bool correcting = seen.rate && seen.state.status == FileStatus::Ok;
    if (seen.mode != Observation::Correct || correcting || seen.automatic)
        seen.readings = load_file<ReadingsCodec>(effects, seen.files);
    if (correct || seen.mode == Observation::Reading || status)
        seen.boot_error = effects.read_boot_clocks(seen.boot);
    if (seen.mode == Observation::Reading) seen.clock_synchronised = effects.clock_synchronised();
    // The time zone's rules are read here, so that the decision reads none.
    if (seen.mode == Observation::Reading && !seen.behind)
        seen.reading_time = parse_reading_time(seen.reading, seen.now, READING_SIGMA);
    // A set is kept as a step is: duvavud.dat re-based, duvavud.clocks with it.
    if (seen.set) {
        seen.state = load_file<StateCodec>(effects, seen.files);
        if (seen.boot_error == 0) seen.clocks = load_file<ClocksCodec>(effects, seen.files);
    }
    if (seen.mode == Observation::Reading || seen.mode == Observation::ListReadings || status)
        effects.enabled_timers(seen.timers);
    if (status) {
        seen.rtc = effects.hardware_clock_info();
        if (seen.boot_error == 0) seen.clocks = load_file<ClocksCodec>(effects, seen.files);
    }
    // One rate or two, or auto's, a correcting run keeps the side file and measures each boot.
    if (correct && seen.boot_error == 0) {
        seen.clocks = load_file<ClocksCodec>(effects, seen.files);
        if (needs_measure(seen)) {
            seen.measure_error = effects.measure_hardware_clock(seen.behind_rtc);
            // The measure holds what the clock lost against the RTC until it
            // ended, up to a second on: this boot's running is counted from then.
            BootClocks after;
            if (seen.measure_error == 0 && effects.read_boot_clocks(after) == 0 && after.id == seen.boot.id)
                seen.boot.monotonic = after.monotonic;
        }
    }
    return seen;
}

Ran run_in(Effects& effects, std::optional<float> rate, Report& report, Diagnostics& diagnostics,
           std::optional<float> off_rate, const Asked& asked) {
    const Observation seen = observe(effects, rate, off_rate, asked);
    Ran ran{decide(seen), {}};
    ran.done = execute(ran.plan, seen.files, effects, report, diagnostics);
    return ran;
}

int run(int argc, char** argv, const MessageCatalog& catalog) {
    // A closed standard output is a failed write, not a killed run.
    ignore_broken_pipe();
    // Chosen once, from the environment: no locale is loaded.
    const Encoding encoding = choose_encoding(is_journal_stream(STANDARD_OUTPUT), std::getenv("LC_ALL"),
                                              std::getenv("LC_CTYPE"), std::getenv("LANG"));
    Report report(catalog, STANDARD_OUTPUT, encoding);
    Diagnostics diagnostics(catalog, encoding);
    int status = EXIT_OK;
    using V = Diagnostics::Value;

    const Arguments args = parse_arguments(argc, argv);
    // Checked before anything is read or written: a typo never moves the clock.
    const bool correcting = args.action == Arguments::Run;
    const Rate rate = args.rate != nullptr && !args.automatic ? parse_rate(args.rate) : Rate{};
    int dir_fd = -1;
    // The directory by its full path, for every line that names a kept file.
    char path[4096];
    Waiting waiting{catalog, encoding, diagnostics};
    LockWait wait;
    wait.waiting = say_waiting_for_lock;
    wait.context = &waiting;
    // --status reads beside a run, never in its way: a shared lock, so it
    // reads what a finished run left; and when another process holds the
    // lock past the wait it reads anyway, as each file is replaced whole.
    wait.shared = args.action == Arguments::Status;
    if (correcting && !args.automatic && rate.well_formed && rate.in_range && args.rate != nullptr && !rate.has_digits)
        diagnostics.line<DIAG_RATE_NO_DIGITS>(V::echo(args.rate));
    if (refuse_command_line(args, rate, diagnostics)) {
        diagnostics.try_help();
        status = EXIT_USAGE;
    } else if (args.action == Arguments::Help) {
        report.put(catalog.usage);
    } else if (args.action == Arguments::Version) {
        report.put(catalog.program);
        report.put(" " TICKWISE_VERSION "\n");
    } else if (const int error = open_directory(named_directory(args, path, diagnostics), dir_fd); error != 0) {
        diagnostics.directory_error<DIAG_CANNOT_OPEN_DIRECTORY>(error, false);
        status = EXIT_FAILED;
    } else if (const int locked = lock_directory(dir_fd, wait); locked == EWOULDBLOCK && !wait.shared) {
        // Runs in one directory take turns: the lock is held until exit.
        diagnostics.line<DIAG_LOCK_HELD>(diagnostics.directory());
        status = EXIT_FAILED;
    } else if (locked != 0 && !wait.shared) {
        diagnostics.directory_error<DIAG_CANNOT_LOCK>(locked, true);
        status = EXIT_FAILED;
    } else {
        SystemEffects system(dir_fd, {say_waiting_for_rtc, &waiting});
        DryRunEffects dry(system, dir_fd);
        Effects& effects = args.dry_run ? static_cast<Effects&>(dry) : system;
        Asked asked;
        asked.mode = args.action == Arguments::Reading    ? Observation::Reading
                     : args.action == Arguments::Readings ? Observation::ListReadings
                     : args.action == Arguments::Forget   ? Observation::ForgetReadings
                     : args.action == Arguments::ForgetOne ? Observation::ForgetReading
                                                          : Observation::Correct;
        asked.reading = args.reading;
        asked.behind = args.behind;
        asked.set = args.set;
        asked.forget = args.forget;
        asked.timer = catalog.timer.data();
        asked.directory = diagnostics.directory();
        asked.automatic = args.automatic;
        if (args.action == Arguments::Status) {
            asked.mode = Observation::Status;
            if (args.rate != nullptr && !args.automatic)
                asked.status_rate = rate.per_day, asked.status_off_rate = rate.off_per_day;
        }
        const bool run_rate = args.rate != nullptr && !args.automatic && args.action == Arguments::Run;
        const Ran ran = run_in(effects, run_rate ? std::optional{rate.per_day} : std::nullopt, report,
                               diagnostics, rate.off_per_day, asked);
        status = ran.done.status;
        if (args.dry_run) {
            say_dry_run(ran.plan, ran.done, diagnostics);
        } else if (ran.plan.kind == Plan::Record && ran.done.saved && !args.quiet) {
            say_baseline(diagnostics.directory(), diagnostics);
        } else if (ran.done.saved) {
            say_done(ran.plan, args.quiet, diagnostics);
        }
    }

    // On a terminal the prompt starts on a line of its own.
    if (is_terminal(STANDARD_OUTPUT)) report.end_line();
    if (const int error = report.flush(); error != 0 && status == EXIT_OK) {
        diagnostics.error<DIAG_CANNOT_WRITE_REPORT>(error);
        status = EXIT_FAILED;
    }
    diagnostics.flush(STANDARD_ERROR);
    return status;
}

}  // namespace tickwise
