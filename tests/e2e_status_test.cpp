// --status and --directory end to end: what a user asks of the kept files,
// the timers enabled now, the readings, the RTC and NTP, in both editions,
// changing nothing; and every mode keeping its files in --directory's
// directory, the current one left alone. The clocks are frozen by the test
// shims; a step is answered by strace.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace tickwise::testing {
namespace {

// Ends in a newline, as the kernel's own boot_id file does. Every run here is given this id, so
// monotonic times from different runs can be compared as times of one boot.
const char* const BOOT = "01020300-0000-0000-0000-0000000000aa\n";
const std::int64_t DAY = 86400;
// One day before the clock of the screen test, which makes a rate of 10 s a day owe exactly 10 s
// there, plus whatever the record carries.
const std::int32_t BASELINE = static_cast<std::int32_t>(utc(2026, 12, 20, 12, 0, 0));

// The stand-ins of the host's: the boot id, an RTC, systemd's timers.target.wants.
void prepare(const Scratch& stand_in) {
    // The rtc file is only put in place here. A run sees it when the invocation names it, which is
    // why most screens say there is no hardware clock.
    stand_in.write("boot_id", BOOT);
    stand_in.write("rtc", "");
    // Has to exist before enable() is called, since a symbolic link cannot be made in a missing
    // directory.
    std::filesystem::create_directory(stand_in.path() / "timers.target.wants");
}
// The unit's rate stands in its name, between the @ and .timer, so the link's target does not
// matter to the rows. Enabling the same unit twice in one directory throws.
void enable(const Scratch& stand_in, const std::string& unit) {
    std::filesystem::create_symlink("/dev/null", stand_in.path() / "timers.target.wants" / unit);
}
Invocation at(const Scratch& stand_in, const char* now, std::int64_t monotonic, std::vector<std::string> args,
              std::string edition = "en") {
    Invocation how;
    how.edition = std::move(edition);
    how.args = std::move(args);
    how.faketime = now;
    how.boot_id = (stand_in.path() / "boot_id").string();
    // On Linux boottime counts time asleep and monotonic does not. Giving both the same value
    // describes a machine that has not been suspended since it started.
    how.monotonic = how.boottime = std::to_string(monotonic);
    how.timers = (stand_in.path() / "timers.target.wants").string();
    return how;
}
// Each <dir> in `text` as the run's directory.
std::string in_dir(std::string text, const Scratch& dir) {
    // The 5 is the length of the marker. The search starts over after each replacement, which ends
    // because the directory's path does not hold the marker itself.
    for (std::size_t at; (at = text.find("<dir>")) != std::string::npos;) text.replace(at, 5, dir.path().string());
    return text;
}

class Status : public ::testing::Test {
protected:
    void SetUp() override { prepare(stand_in_); }
    Invocation at(const char* now, std::int64_t monotonic, std::vector<std::string> args, std::string edition = "en") const {
        // Qualified because the member hides the free function of the same name; without the
        // namespace the call would look no further than this class.
        return tickwise::testing::at(stand_in_, now, monotonic, std::move(args), std::move(edition));
    }
    // Runs with dir_ as the current directory, so files land there unless the arguments name
    // another directory.
    Outcome run(const Invocation& how) { return run_tool(dir_.path(), how); }

    // The README's readings: 37 s lost in 3.5 days, 10 of them stepped at 5 s a day.
    void readme_readings() {
        // The record starts at the moment of the first reading, so the run at 5 s a day two days
        // later owes 10 s and steps them.
        dir_.write("duvavud.dat", state_bytes(BASELINE, 0.0f));
        // The reading equals the faked clock, so the first reading finds the clock exactly right.
        // The ASSERT macros return from the function on failure, which is why this helper has to
        // return void.
        ASSERT_EQ(run(at("2026-12-20 12:00:00", 1000, {"--reading", "2026-12-20 12:00:00"})).status, 0);
        ASSERT_EQ(run(at("2026-12-22 12:00:00", 1000 + 2 * DAY, {"5"})).status, 0);
        // 302400 s are 3.5 days by the wall clock. Ten of them came from the step and did not
        // really pass, hence the monotonic time is 10 s shorter. Still 27 s behind after a step of
        // 10 makes 37 s lost, or 10.57 s a day.
        ASSERT_EQ(run(at("2026-12-24 00:00:00", 1000 + 302400 - 10, {"--behind", "27"})).status, 0);
    }

    Scratch dir_, stand_in_;
};

// A row: what is kept and enabled, and the screen in both editions.
struct Row {
    const char* name;
    // A plain function pointer, so a row's lambda cannot capture anything; all it may change comes
    // in through the parameters.
    void (*setup)(const Scratch& dir, const Scratch& stand_in, Invocation& how);
    std::vector<std::string> args;
    // Left empty when the order of the lines is not fixed; the test then looks for groups of
    // lines. In the Spanish text a literal is split after an escape such as \xAD when the next
    // letter is a hexadecimal digit, since the escape would otherwise swallow it.
    std::string en, es;  // standard output; <dir> is the run's directory
};

TEST(StatusScreen, SaysWhatIsKeptOwedAndReadChangingNothing) {
    // The clock stands one day after BASELINE, and with 0.25 s carried the sums are short: 10
    // gives 10.25, 4.5 gives 4.75, -2.5 gives -2.25 and 10.5 gives 10.75. Where a second rate for
    // time off is given, it adds nothing: the whole day counts as running.
    const std::vector<Row> rows = {
        {"empty_directory", [](const Scratch&, const Scratch&, Invocation&) {}, {"--status"},
         "directory: <dir>\n"
         "last correction: none; a run without a rate records a baseline\n"
         "timer enabled: none\n"
         "readings: none\n"
         "hardware clock: none\n"
         "NTP: no time service keeps the clock\n",
         "directorio: <dir>\n"
         "\xC3\xBAltima correcci\xC3\xB3n: ninguna; una ejecuci\xC3\xB3n sin ritmo registra una referencia\n"
         "temporizador activado: ninguno\n"
         "lecturas: ninguna\n"
         "reloj de tiempo real (RTC): ninguno\n"
         "NTP: ning\xC3\xBAn servicio de hora mantiene en hora el reloj\n"},
        // A day and a half at each edition's timer; the RTC in local time, NTP on.
        {"timers_of_both_editions",
         [](const Scratch& dir, const Scratch& stand_in, Invocation& how) {
             dir.write("duvavud.dat", state_bytes(BASELINE, 0.25f));
             enable(stand_in, "tickwise@10.timer");
             enable(stand_in, "tickwise-es@4.5.timer");
             // The third line of hwclock's adjtime file says whether the hardware clock keeps UTC
             // or LOCAL time.
             stand_in.write("adjtime", "0.0 0 0.0\n0\nLOCAL\n");
             how.rtc = (stand_in.path() / "rtc").string();
             how.adjtime = (stand_in.path() / "adjtime").string();
             how.ntp_synchronised = true;
         },
         {"--status"},
         "", ""},
        {"rate_given",
         [](const Scratch& dir, const Scratch& stand_in, Invocation&) {
             dir.write("duvavud.dat", state_bytes(BASELINE, 0.25f));
             // The enabled timer has a rate of its own, but the rate on the command line is the
             // one the screen must reckon with.
             enable(stand_in, "tickwise@10.timer");
         },
         {"--status", "-2.5:7"},
         "directory: <dir>\n"
         "last correction: 2026-12-20 12:00:00, carrying 0.250000 s\n"
         "timer enabled: tickwise@10.timer\n"
         "at -2.5 s a day running, 7 s a day off: -2.25 s owed now\n"
         "readings: none\n"
         "hardware clock: none\n"
         "NTP: no time service keeps the clock\n",
         "directorio: <dir>\n"
         "\xC3\xBAltima correcci\xC3\xB3n: 2026-12-20 12:00:00, con una fracci\xC3\xB3n pendiente de 0,250000 s\n"
         "temporizador activado: tickwise@10.timer\n"
         "a -2,5 s al d\xC3\xAD" "a en marcha y 7 s al d\xC3\xAD" "a apagado: retraso acumulado ahora, -2,25 s\n"
         "lecturas: ninguna\n"
         "reloj de tiempo real (RTC): ninguno\n"
         "NTP: ning\xC3\xBAn servicio de hora mantiene en hora el reloj\n"},
        // systemd's escape of a minus in the instance, read back as a minus.
        {"minus_escaped_in_a_timer",
         [](const Scratch& dir, const Scratch& stand_in, Invocation&) {
             dir.write("duvavud.dat", state_bytes(BASELINE, 0.25f));
             // The doubled backslash puts a single one into the file name. The screen repeats the
             // unit's name with the escape in it and shows the rate as -2.
             enable(stand_in, "tickwise@10.5:\\x2d2.timer");
         },
         {"--status"},
         "directory: <dir>\n"
         "last correction: 2026-12-20 12:00:00, carrying 0.250000 s\n"
         "timer enabled: tickwise@10.5:\\x2d2.timer\n"
         "at 10.5 s a day running, -2 s a day off: 10.75 s owed now\n"
         "readings: none\n"
         "hardware clock: none\n"
         "NTP: no time service keeps the clock\n",
         "directorio: <dir>\n"
         "\xC3\xBAltima correcci\xC3\xB3n: 2026-12-20 12:00:00, con una fracci\xC3\xB3n pendiente de 0,250000 s\n"
         "temporizador activado: tickwise@10.5:\\x2d2.timer\n"
         "a 10,5 s al d\xC3\xAD" "a en marcha y -2 s al d\xC3\xAD" "a apagado: retraso acumulado ahora, 10,75 s\n"
         "lecturas: ninguna\n"
         "reloj de tiempo real (RTC): ninguno\n"
         "NTP: ning\xC3\xBAn servicio de hora mantiene en hora el reloj\n"},
        {"damaged_files",
         [](const Scratch& dir, const Scratch& stand_in, Invocation&) {
             // Both kept files are unusable and a timer is on, so each line that depends on them
             // has to say what it cannot tell. The run still exits 0, for the rest of the screen
             // can be given.
             dir.write("duvavud.dat", "\x01");
             dir.write("duvavud.readings", "not readings");
             enable(stand_in, "tickwise@10.timer");
         },
         {"--status"},
         "directory: <dir>\n"
         "last correction: duvavud.dat cannot be used; a run without a rate records a new baseline\n"
         "timer enabled: tickwise@10.timer\n"
         "at 10: nothing owed can be told without a usable duvavud.dat\n"
         "readings: duvavud.readings cannot be used; --forget-readings starts them over\n"
         "hardware clock: none\n"
         "NTP: no time service keeps the clock\n",
         "directorio: <dir>\n"
         "\xC3\xBAltima correcci\xC3\xB3n: no se puede usar duvavud.dat; una ejecuci\xC3\xB3n sin ritmo registrar\xC3\xA1 "
         "una nueva referencia\n"
         "temporizador activado: tickwise@10.timer\n"
         "a 10: sin un duvavud.dat utilizable no se sabe el retraso acumulado\n"
         "lecturas: no se puede usar duvavud.readings; use --forget-readings para empezar de cero\n"
         "reloj de tiempo real (RTC): ninguno\n"
         "NTP: ning\xC3\xBAn servicio de hora mantiene en hora el reloj\n"},
    };
    for (const Row& k : rows) {
        for (const bool spanish : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (spanish ? " es" : " en"));
            // New directories for every row and language, so the Spanish run cannot see anything
            // the English one left.
            Scratch dir, stand_in;
            prepare(stand_in);
            Invocation how = at(stand_in, "2026-12-21 12:00:00", 1000, k.args, spanish ? "es" : "en");
            if (spanish) how.env = {"LANG=es_ES.UTF-8"};
            // Comes after the invocation is built, because a setup may change it, and before the
            // snapshot, because the files it writes belong to the state that must not change.
            k.setup(dir, stand_in, how);
            const std::string before = dir.snapshot();
            const Outcome o = run_tool(dir.path(), how);
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.err, "");
            EXPECT_EQ(dir.snapshot(), before) << "--status changes nothing";
            EXPECT_EQ(o.clock_calls.size(), 0u);
            const std::string& screen = spanish ? k.es : k.en;
            // An exact comparison covers the order and the absence of extra lines too; only a row
            // without a screen goes on to the looser checks.
            if (!screen.empty()) {
                EXPECT_EQ(o.out, in_dir(screen, dir));
                continue;
            }
            // Timers of both editions, each with its rate's owing; read in
            // the directory's order, so compared line by line.
            const std::string local = spanish ? "reloj de tiempo real (RTC): /dev/rtc, en hora local\n"
                                              : "hardware clock: /dev/rtc, in local time\n";
            const std::string ntp = spanish ? "NTP: un servicio de hora mantiene en hora el reloj; tickwise no hace "
                                              "falta junto a \xC3\xA9l\n"
                                            : "NTP: a time service keeps the clock; tickwise is not needed beside it\n";
            // The timer and what it owes are searched for as one piece, so a sum printed under the
            // wrong timer fails even though both sums are on the screen.
            const std::string ten = spanish ? "temporizador activado: tickwise@10.timer\na 10 s al d\xC3\xAD" "a: retraso "
                                              "acumulado ahora, 10,25 s\n"
                                            : "timer enabled: tickwise@10.timer\nat 10 s a day: 10.25 s owed now\n";
            const std::string four = spanish ? "temporizador activado: tickwise-es@4.5.timer\na 4,5 s al d\xC3\xAD" "a: "
                                               "retraso acumulado ahora, 4,75 s\n"
                                             : "timer enabled: tickwise-es@4.5.timer\nat 4.5 s a day: 4.75 s owed now\n";
            EXPECT_NE(o.out.find(ten), std::string::npos) << o.out;
            EXPECT_NE(o.out.find(four), std::string::npos) << o.out;
            // These two are joined because the hardware clock's line is followed directly by
            // NTP's, whatever the order of the timers.
            EXPECT_NE(o.out.find(local + ntp), std::string::npos) << o.out;
        }
    }
}

// The readings' rate and, by it, how far off the clock is now: 10.57 s a day
// over 4.5 days since the first reading, less the 10 s stepped.
TEST_F(Status, SaysHowFarOffTheClockIsByTheReadings) {
    // Leaves two readings and a latest offset of 27 s. The screen is taken one day later, so 27
    // and 10.57 make the 37.57 s owed; counting 2.5 days from the last correction would give only
    // about 26.4.
    readme_readings();
    // Set to the readings' own rate, rounded as the screen prints it, so the timer is expected to
    // agree with them.
    enable(stand_in_, "tickwise@10.57.timer");
    for (const bool spanish : {false, true}) {
        // The ten seconds stepped stay subtracted from the monotonic time, as in the latest
        // reading, and one more day is added to both clocks.
        Invocation how = at("2026-12-25 00:00:00", 1000 + 302400 - 10 + DAY, {"--status"}, spanish ? "es" : "en");
        if (spanish) how.env = {"LANG=es_ES.UTF-8"};
        const std::string before = dir_.snapshot();
        const Outcome o = run(how);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(dir_.snapshot(), before);
        // The rate's +-, and the clock's now, hold s wander to a month past the latest reading (RATE_WANDER).
        EXPECT_EQ(o.out, in_dir(spanish ? "directorio: <dir>\n"
                                          "\xC3\xBAltima correcci\xC3\xB3n: 2026-12-22 12:00:00, con una fracci\xC3\xB3n "
                                          "pendiente de 0,000000 s\n"
                                          "temporizador activado: tickwise@10.57.timer\n"
                                          "a 10,57 s al d\xC3\xAD" "a: retraso acumulado ahora, 37,57 s\n"
                                          "lecturas: 2, del 2026-12-20 12:00:00 al 2026-12-24 00:00:00 (3,5 d\xC3\xAD" "as)\n"
                                          "ritmo: 10,57 s al d\xC3\xAD" "a (\xC2\xB1" "0,69)\n"
                                          "el temporizador en uso, tickwise@10.57.timer, coincide con las lecturas\n"
                                          "el reloj ahora, seg\xC3\xBAn las lecturas: 37,6 s atrasado (\xC2\xB1" "3,1 s)\n"
                                          "arranques desde la \xC3\xBAltima correcci\xC3\xB3n: al leer el RTC, el n\xC3\xBA"
                                          "cleo dej\xC3\xB3 el reloj 0,0 s atrasado\n"
                                          "reloj de tiempo real (RTC): ninguno\n"
                                          "NTP: ning\xC3\xBAn servicio de hora mantiene en hora el reloj\n"
                                        : "directory: <dir>\n"
                                          "last correction: 2026-12-22 12:00:00, carrying 0.000000 s\n"
                                          "timer enabled: tickwise@10.57.timer\n"
                                          "at 10.57 s a day: 37.57 s owed now\n"
                                          "readings taken: 2, from 2026-12-20 12:00:00 to 2026-12-24 00:00:00 (3.5 days)\n"
                                          "rate: 10.57 s a day (+-0.69)\n"
                                          "the timer in use, tickwise@10.57.timer, agrees with the readings\n"
                                          "the clock now, by the readings: 37.6 s behind (+-3.1 s)\n"
                                          "boots since the last correction: the kernel's reads of the hardware clock left "
                                          "the clock 0.0 s behind\n"
                                          "hardware clock: none\n"
                                          "NTP: no time service keeps the clock\n", dir_));
    }
}

// auto's timer owes at the rate it would use now, the readings' less half
// their +-, and agrees with whatever the readings give; before they give a
// rate it owes nothing.
TEST_F(Status, SaysWhatAutoOwesAtTheRateItWouldUse) {
    enable(stand_in_, "tickwise@auto.timer");
    dir_.write("duvavud.dat", state_bytes(BASELINE, 0.0f));
    // An hour after the baseline on both clocks, with no reading kept yet: auto must not fall back
    // on some rate of its own.
    Outcome o = run(at("2026-12-20 13:00:00", 4600, {"--status"}));
    EXPECT_NE(o.out.find("timer enabled: tickwise@auto.timer\nauto: no rate from the readings yet, so nothing is "
                         "owed\n"),
              std::string::npos)
        << o.out;
    readme_readings();
    // Two readings only just define the rate; a third, three days on, checks it.
    o = run(at("2026-12-25 00:00:00", 1000 + 302400 - 10 + DAY, {"--status"}));
    EXPECT_NE(o.out.find("auto: no rate from the readings yet, so nothing is owed\n"), std::string::npos) << o.out;
    // 58.7 s behind and 10 stepped make 68.7 s in 6.5 days, again 10.57 s a day, so the third
    // reading confirms the first two.
    ASSERT_EQ(run(at("2026-12-27 00:00:00", 1000 + 302400 - 10 + 3 * DAY, {"--behind", "58.7"})).status, 0);
    // Asked at the very moment of the reading, so no time has passed since and the sum owed is the
    // reading's 58.70 s, whatever the rate in use.
    o = run(at("2026-12-27 00:00:00", 1000 + 302400 - 10 + 3 * DAY, {"--status"}));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("timer enabled: tickwise@auto.timer\nat 10.34 s a day: 58.70 s owed now\n"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("the timer in use, tickwise@auto.timer, agrees with the readings\n"), std::string::npos)
        << o.out;
}

// Readable where the files are: a shared lock taken beside another reader,
// and a run's exclusive lock waited for, then read past when held too long.
TEST_F(Status, ReadsWithoutTheRightToSetTheClockAndExitsOneOnlyWhenNothingCanBeRead) {
    readme_readings();
    // The readings in the current directory are good, yet they must not be shown in place of those
    // of a directory that cannot be opened.
    Outcome o = run(at("2026-12-25 00:00:00", 1000, {"--status", "--directory", "/nonexistent/tickwise"}));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "tickwise_en: cannot open the directory /nonexistent/tickwise: No such file or directory\n");
    // Another reader's shared lock does not keep it out.
    const int held = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
    // If the open failed, held is -1 and flock fails as well, so this one check covers both. The
    // lock belongs to this open of the directory, and a run that opens it anew competes for it
    // like any other process.
    ASSERT_EQ(flock(held, LOCK_SH), 0);
    o = run(at("2026-12-25 00:00:00", 1000, {"--status"}));
    // Closed only after the run has ended, so the lock was held for as long as the screen was
    // being made.
    close(held);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
}

// Every mode keeps its files in --directory's directory, and names it; the
// current directory is left as it was.
TEST_F(Status, EveryModeKeepsItsFilesInTheDirectoryGiven) {
    // A third directory, apart from the fixture's two. A run that ignored --directory would write
    // into dir_ and be caught there.
    Scratch kept;
    const std::string where = kept.path().string();
    // One command in a sequence, with what it must say and the files that must be there
    // afterwards.
    struct Step {
        std::vector<std::string> args;
        const char* now;
        std::int64_t monotonic;
        // Compared in full, so an empty text demands silence on standard error.
        std::string err;  // <kept> is the directory given
        std::vector<std::string> names;
    };
    // The order matters: all steps share one directory and start from what the earlier ones left.
    // The baseline comes first so that the correcting run has two days to correct, and the
    // readings are forgotten only after they have been listed. The last two steps are usage errors
    // and must leave the same two files. Both spellings of the option are used, before and after
    // other arguments.
    const std::vector<Step> steps = {
        {{"--directory", where}, "2026-12-20 12:00:00", 1000,
         "tickwise_en: recorded a new baseline in <kept>/duvavud.dat\n", {"duvavud.dat"}},
        {{"--directory=" + where, "--behind", "0"}, "2026-12-20 12:00:00", 1000,
         "tickwise_en: kept the first reading in <kept>/duvavud.readings\n", {"duvavud.dat", "duvavud.readings"}},
        // The correcting run keeps the side file there too.
        {{"5", "--directory", where}, "2026-12-22 12:00:00", 1000 + 2 * DAY, "",
         {"duvavud.clocks", "duvavud.dat", "duvavud.readings"}},
        {{"--readings", "--directory", where}, "2026-12-22 12:00:00", 1000 + 2 * DAY, "",
         {"duvavud.clocks", "duvavud.dat", "duvavud.readings"}},
        {{"--status", "--directory", where}, "2026-12-22 12:00:00", 1000 + 2 * DAY, "",
         {"duvavud.clocks", "duvavud.dat", "duvavud.readings"}},
        {{"--forget-readings", "--directory", where}, "2026-12-22 12:00:00", 1000 + 2 * DAY,
         "tickwise_en: forgot 1 reading: removed <kept>/duvavud.readings\n", {"duvavud.clocks", "duvavud.dat"}},
        {{"--directory", where, "--directory", where}, "2026-12-22 12:00:00", 1000 + 2 * DAY,
         "tickwise_en: '--directory' is given twice: give it once\nTry 'tickwise_en --help' for more information.\n",
         {"duvavud.clocks", "duvavud.dat"}},
        {{"--directory"}, "2026-12-22 12:00:00", 1000 + 2 * DAY,
         "tickwise_en: option '--directory' needs a value\nTry 'tickwise_en --help' for more information.\n",
         {"duvavud.clocks", "duvavud.dat"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.args[0]);
        const Outcome o = run(at(s.now, s.monotonic, s.args));
        std::string err = s.err;
        // Works on a copy, as the steps are const; 6 is the length of the marker.
        for (std::size_t at; (at = err.find("<kept>")) != std::string::npos;) err.replace(at, 6, where);
        EXPECT_EQ(o.err, err);
        EXPECT_EQ(kept.names(), s.names);
        // Checked after every step, so a stray file is reported against the command that made it.
        EXPECT_EQ(dir_.names(), std::vector<std::string>{}) << "the current directory is left alone";
    }
    // The correcting run stepped in the directory given: 2 days at 5 s a day.
    const Outcome listed = run(at("2026-12-22 12:00:00", 1000 + 2 * DAY, {"--readings", "--directory", where}));
    // The sixth step removed the readings and the two refused commands after it kept none, so the
    // list is empty and names the file by its full path.
    EXPECT_EQ(listed.out, "no readings kept in " + where + "/duvavud.readings\n");
}

}  // namespace
}  // namespace tickwise::testing
