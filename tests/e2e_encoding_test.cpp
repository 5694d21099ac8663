// The Spanish edition end to end, as its user reads it: the report, --help
// and every diagnostic, each line written out here in UTF-8 and compared in
// the encoding the run chose (code page 850, UTF-8 or Latin-1).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.h"
#include "report/catalog.h"

namespace tickwise::testing {
namespace {

// Text from one codeset to another, as the C library's iconv converts it.
std::string iconv_text(std::string_view text, const char* from, const char* to) {
    // iconv_open takes the destination codeset first and the source second, the reverse of this
    // function's own parameters. It reports failure as the value -1 cast to iconv_t, not as null,
    // hence the comparison below.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv has no ") + from + " to " + to);
    // iconv wants a mutable input pointer, so the view is copied into a string first. Four output
    // bytes for each input byte is ample room for the conversions made here, from UTF-8 to UTF-8
    // or to a single-byte codeset; the extra byte keeps the buffer from being empty for an empty
    // text.
    std::string in(text), out(4 * text.size() + 1, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inleft = in.size(), outleft = out.size();
    // iconv moves both pointers forward and counts both lengths down as it converts, so afterwards
    // outleft is the part of the buffer left unused. A letter that the target codeset lacks makes
    // it return -1, which turns a mistyped expected text into an exception instead of a misleading
    // comparison.
    const std::size_t done = iconv(cd, &inp, &inleft, &outp, &outleft);
    // Closed before the result is judged, so the descriptor is released on the throwing path too.
    iconv_close(cd);
    if (done == std::size_t(-1)) throw std::runtime_error(std::string("iconv cannot convert to ") + to);
    // Cuts the buffer to what was written. For "día", 4 bytes in UTF-8, the buffer has 17 bytes;
    // code page 850 needs 3, outleft ends at 14, and 17 - 14 leaves the 3 bytes of text without
    // the zero padding.
    out.resize(out.size() - outleft);
    return out;
}

// The encodings by their iconv names; Latin-1 as ISO-8859-15, which agrees
// with ISO-8859-1 on every Spanish letter.
const char* const CP850 = "CP850";
const char* const UTF8 = "UTF-8";
// The ± of the readings' lines has the same byte in both Latin codesets as well, so the expected
// texts of the readings convert alike under either name.
const char* const LATIN1 = "ISO-8859-15";

// Text written here in UTF-8, in an encoding.
std::string in(const char* codeset, std::string_view utf8) { return iconv_text(utf8, "UTF-8", codeset); }

// These two go into the carry of a state file, to build records that hold a float no delay can
// have.
const float INF = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// The worked example: Tue Jan 16 20:00:00 1996 UTC, last update 36 hours
// before, 0.25 s carried; 15.25 s owed at 10 s a day.
const std::int64_t NOW = utc(1996, 1, 16, 20, 0, 0);
// 129600 seconds before NOW, the "Diferencia" of the report. At 10 s a day that is 129600 / 86400
// * 10 = 15 s of delay; moving this time changes the figures of both report heads below.
const std::int32_t LAST = static_cast<std::int32_t>(utc(1996, 1, 15, 8, 0, 0));
// The hundredths show up as the last field of the before and after times, "20:0:0:12". NOW holds
// the same moment without them, because the state file keeps whole seconds.
const char* const T0 = "1996-01-16 20:00:00.12";
// A record that leads to a step of 15 s at 10 s a day: 15 s of delay plus the 0.25 s carried make
// 15.25, of which only the whole seconds move the clock, from 20:0:0 to 20:0:15.
const std::string OWED_15 = state_bytes(LAST, 0.25f);

// Stops right after the summary row, with its trailing space and no line end; the tests append
// "\nBefore ..." themselves. The blank lines after the two dates come from the calendar texts,
// which end in a newline of their own.
const std::string HEAD_EN =
    "    *--- Tickwise clock drift corrector ---* \n\n\n"
    " Steps a slow clock forward by the seconds it has lost\n"
    "Last Update Mon Jan 15 08:00:00 1996\n\n"
    "Now ------- Tue Jan 16 20:00:00 1996\n\n"
    "Difference  129600.000000\n"
    "Delay ----- 15.000000\n\n"
    "Delay 15.000000 Delayed 0.250000 Accumulated 15.250000 ";
// The same figures as in HEAD_EN under Spanish labels. Accented letters such as the Ú and ó of the
// third line are what make this head differ in bytes from one encoding to the next.
const std::string HEAD_ES =
    "    *--- Tickwise, corrector del reloj que atrasa ---* \n\n"
    " Adelanta el reloj los segundos que ha perdido\n\n"
    "Última Actualización Mon Jan 15 08:00:00 1996\n\n"
    "Ahora -------------- Tue Jan 16 20:00:00 1996\n\n"
    "Diferencia --------- 129600.000000\n"
    "Retraso ------------ 15.000000\n\n"
    "Retraso 15.000000 Retrasado 0.250000 Acumulado 15.250000 ";

// Plain ASCII throughout, with "+-S" where the Spanish text has "±S". Its bytes are therefore the
// same in all three encodings, and the test can expect one text of the English edition whatever
// the environment.
const std::string USAGE_EN =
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
    "  -V, --version      show the version\n";
// Spelled out here and not taken from CATALOG_ES, so that a slip in the catalogue's wording or in
// its conversion shows as a difference. A deliberate change to the usage text has to be made in
// both places.
const std::string USAGE_ES =
    "Uso: tickwise_es [--dry-run] [--quiet] [RITMO[:RITMO_RTC]]\n"
    "     tickwise_es [--dry-run] [--set] --reading HORA | --behind SEGUNDOS\n"
    "     tickwise_es --readings | --forget-reading N | --forget-readings\n"
    "     tickwise_es --status [RITMO[:RITMO_RTC]]\n"
    "     tickwise_es --help | --version\n"
    "Adelanta los segundos que ha perdido un reloj que atrasa. RITMO es el número\n"
    "de segundos que el reloj atrasa al día, con decimales si hace falta (10,4 o\n"
    "10.4); RITMO_RTC, tras los dos puntos, es lo que atrasa al día el reloj de\n"
    "tiempo real (RTC) mientras el equipo está apagado o suspendido. El estado se\n"
    "guarda en duvavud.dat, en el directorio actual (o en DIR); sin RITMO, o si no\n"
    "existe ese archivo, se registra la hora actual como nueva referencia. Con RITMO\n"
    "auto se corrige, en cada ejecución, al ritmo que dan las lecturas.\n"
    "  --dry-run          hace una simulación: muestra el informe sin cambiar nada\n"
    "  -q, --quiet        no avisa cuando se registra una nueva referencia\n"
    "  --reading HORA     la hora exacta en este momento, según un reloj de\n"
    "                     confianza: 'AAAA-MM-DD HH:MM:SS' o HH:MM:SS, en hora\n"
    "                     local; con las lecturas se calcula el ritmo (±S detrás:\n"
    "                     su incertidumbre)\n"
    "  --behind SEGUNDOS  el reloj va SEGUNDOS atrasado (negativo: adelantado)\n"
    "  --set              con una lectura: pone el reloj en hora según ella,\n"
    "                     adelantándolo o atrasándolo\n"
    "  --readings         muestra las lecturas y el ritmo que dan\n"
    "  --forget-reading N descarta la lectura N, tal como la numera --readings\n"
    "  --forget-readings  descarta las lecturas y empieza de cero\n"
    "  --status           muestra lo guardado, el retraso acumulado según los\n"
    "                     temporizadores activados (o RITMO) y el reloj según las\n"
    "                     lecturas; no cambia nada\n"
    "  --directory DIR    guarda los archivos en DIR en lugar del directorio actual\n"
    "  -h, --help         muestra esta ayuda\n"
    "  -V, --version      muestra la versión\n";

// Fixes the present at T0 and leaves the other settings at the harness's defaults. The tests then
// alter the returned value: the environment, the clock's answer, or, for an earlier reading, the
// time itself.
Invocation at(std::vector<std::string> args, std::string edition) {
    Invocation how;
    how.edition = std::move(edition);
    how.args = std::move(args);
    how.faketime = T0;
    return how;
}

// The encoding by the journal and the locale, end to end: the Spanish
// report, --help and a diagnostic in the encoding chosen; the English
// edition the same in every case.
struct EnvironmentCase {
    // Also the name of the generated test, so it must be unique in the table and made of letters,
    // digits and underscores only.
    const char* name;
    // Settings in NAME=value form, handed to the run as they stand. An empty value, as in
    // "LC_ALL=", is a case of its own: the row expects the next variable to decide.
    std::vector<std::string> env;
    bool journal;
    // The iconv name the Spanish texts are converted to for the comparison. The English texts are
    // compared as UTF-8 in each row.
    const char* codeset;
};

// The rows pin down the order of precedence: the journal first, then LC_ALL, LC_CTYPE and LANG,
// where the first one set and not empty decides alone. So LC_ALL=C beside LANG=es_ES.UTF-8 gives
// code page 850, not UTF-8. A codeset other than UTF-8 and the two Latin ones, such as ISO-8859-2,
// falls back to code page 850 too.
std::vector<EnvironmentCase> environment_cases() {
    return {
        {"no_locale", {}, false, CP850},
        {"lc_all_c", {"LC_ALL=C"}, false, CP850},
        {"lang_posix", {"LANG=POSIX"}, false, CP850},
        {"lang_utf8", {"LANG=es_ES.UTF-8"}, false, UTF8},
        {"lang_utf8_lower_case", {"LANG=es_MX.utf8"}, false, UTF8},
        {"lc_ctype_c_utf8", {"LC_CTYPE=C.UTF-8", "LANG=C"}, false, UTF8},
        {"lc_all_c_over_lang_utf8", {"LC_ALL=C", "LANG=es_ES.UTF-8"}, false, CP850},
        {"empty_lc_all_is_unset", {"LC_ALL=", "LANG=es_ES.UTF-8"}, false, UTF8},
        {"lang_latin1", {"LANG=es_ES.ISO-8859-1"}, false, LATIN1},
        {"lang_latin9", {"LANG=es_ES.iso885915@euro"}, false, LATIN1},
        {"lc_all_euro_without_codeset", {"LC_ALL=es_ES@euro", "LANG=es_ES.UTF-8"}, false, LATIN1},
        {"lang_latin2_is_no_latin1", {"LANG=es_ES.ISO-8859-2"}, false, CP850},
        {"journal", {}, true, UTF8},
        {"journal_whatever_the_locale", {"LC_ALL=es_ES.ISO-8859-1"}, true, UTF8},
        // Inherited from a unit by a shell whose output is a file: not the journal.
        {"journal_stream_of_another_file", {"JOURNAL_STREAM=8:12345"}, false, CP850},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const EnvironmentCase& k, std::ostream* os) { *os << k.name; }

class Encoding : public ::testing::TestWithParam<EnvironmentCase> {};

// Runs each row six times, three invocations in each edition, so one environment is checked
// against a report, a long help text and a diagnostic on standard error. The expected texts are
// kept in UTF-8 and converted only at the comparison.
TEST_P(Encoding, FollowsTheJournalThenTheLocaleElseCodePage850) {
    const EnvironmentCase& k = GetParam();
    struct Run {
        Invocation how;
        std::string out, err;  // in UTF-8
    };
    // With answer_clock off the kernel's own refusal reaches the tool. That gives a run with
    // output on both streams: the report breaks off after the time before the step, and the
    // diagnostic goes to standard error.
    Invocation refused_es = at({"10"}, "es"), refused_en = at({"10"}, "en");
    refused_es.answer_clock = refused_en.answer_clock = false;
    // The first and third rows share the head and part ways after "Antes": a step that succeeds
    // goes on to print "Ahora" with 15 more seconds, while a refused one prints nothing more on
    // standard output.
    const Run spanish[] = {
        {at({"10"}, "es"), HEAD_ES + "\nAntes 20:0:0:12 Ahora 20:0:15:12 ", ""},
        {at({"--help"}, "es"), USAGE_ES, ""},
        {refused_es, HEAD_ES + "\nAntes 20:0:0:12 ",
         "tickwise_es: no se puede poner en hora el reloj: Operación no permitida\n"},
    };
    // Must have as many rows as the Spanish array. The loop below puts pointers to both arrays in
    // one braced list, whose elements need one type, and the array's length is part of that type.
    const Run english[] = {
        {at({"10"}, "en"), HEAD_EN + "\nBefore 20:0:0:12 Now 20:0:15:12 ", ""},
        {at({"--help"}, "en"), USAGE_EN, ""},
        {refused_en, HEAD_EN + "\nBefore 20:0:0:12 ", "tickwise_en: cannot set the clock: Operation not permitted\n"},
    };
    for (const auto& [runs, codeset] : {std::pair{&spanish, k.codeset}, std::pair{&english, UTF8}}) {
        for (const Run& run : *runs) {
            // A directory of its own for each run: a correcting run saves a new record over
            // duvavud.dat, so a second run in the same place would no longer find 15 s owed.
            Scratch dir;
            dir.write("duvavud.dat", OWED_15);
            // Works on a copy, since the arrays are const and the row's environment is to be laid
            // over an otherwise unchanged invocation.
            Invocation how = run.how;
            how.env = k.env;
            how.journal = k.journal;
            const Outcome o = run_tool(dir.path(), how);
            // Compares bytes, not letters: an "ó" sent as UTF-8 to a code page 850 reader fails
            // here although the wording is right. The edition and its first argument say which of
            // the six runs differed.
            EXPECT_EQ(o.out, in(codeset, run.out)) << how.edition << " " << how.args[0];
            EXPECT_EQ(o.err, in(codeset, run.err)) << how.edition << " " << how.args[0];
        }
    }
}

// The lambda turns the row's name into the test's suffix in place of a running number, so one row
// can be picked with a filter such as Table/Encoding.journal.
INSTANTIATE_TEST_SUITE_P(Table, Encoding, ::testing::ValuesIn(environment_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every diagnostic of the Spanish edition, each from its failure path, as
// written here, in each encoding; and no English left in it.
struct DiagnosticCase {
    const char* name;
    std::function<void(const Scratch& dir, const Scratch& device, Invocation& how)> setup;
    // The rows follow a scheme: 0 for a run that goes through, even with a warning, 1 for one that
    // is refused or fails, and 2 for a command line that cannot be used. Each text that goes with
    // 2 ends in TRY_HELP.
    int status;
    std::string err;         // in UTF-8; {state} stands for the state file's full path, each {dir} for the directory's
    bool hold_lock = false;  // another process holds the directory's lock throughout
    // An empty string is not the same as none: "" demands that standard output stays empty, as in
    // the row reading_misses, while none leaves it unchecked, as for the rows that print the
    // ordinary report.
    std::optional<std::string> out = {};  // in UTF-8, the readings' lines; none: not compared
};

void example_state(const Scratch& dir) { dir.write("duvavud.dat", OWED_15); }
// Makes an empty regular file serve as the RTC. It can be opened, but an RTC ioctl on it fails
// with ENOTTY, which is the "Operación no apropiada para el dispositivo" of the first hardware
// clock row. The messages still name /dev/rtc, not this path.
void with_rtc(const Scratch& device, Invocation& how) {
    device.write("rtc", "");
    how.rtc = (device.path() / "rtc").string();
    // Replaces the whole list of traced calls, so clock_adjtime has to be named again beside
    // ioctl.
    how.traced = "clock_adjtime,ioctl";
}
// Mode bits alone do not stop root from reading a file, so the rows that use this also set
// bound_by_modes. The file must exist already: changing the permissions of a missing one throws.
void unreadable(const Scratch& d, const std::string& name) {
    std::filesystem::permissions(d.path() / name, std::filesystem::perms::none);
}

// Defined ahead of the strings built from it. Objects at namespace scope in one source file are
// initialised in the order they are written, so moving this below BASELINE would build that one
// from a string not yet constructed.
const std::string ES = "tickwise_es: ";
const std::string TRY_HELP = "Pruebe 'tickwise_es --help' para más información.\n";
// The test fills in {state} once only, unlike {dir}, so an expected text can hold this line a
// single time.
const std::string BASELINE = ES + "se ha registrado una nueva referencia en {state}\n";
// Ends in a colon and a space: each row adds the reason and its line end, and then BASELINE unless
// the run is quiet.
const std::string DAMAGED = ES + "duvavud.dat está dañado y se sustituye por una nueva referencia: ";
// Begins with the full stop that closes the sentence before it, so the rows append it directly
// after the time on the clock.
const std::string CHECK = ". Compruebe el reloj; una ejecución sin ritmo registrará una nueva referencia\n";
const std::string LOST = " (la corrección se perderá al apagar el equipo)\n";
// A 64-bit value, so products such as 4 * DAY stay in 64 bits and mix with times without a
// narrower step in between.
const std::int64_t DAY = 86400;

// One boot throughout, `seconds` into it by both of its clocks: a reading
// then sees no clock set by something else.
void booted(const Scratch& device, Invocation& how, std::int64_t seconds) {
    // A fixed id, written for the earlier readings and for the row's own run alike. The same id
    // tells the tool that no restart lies between them, which makes their boot clocks comparable.
    device.write("boot_id", "01020300-0000-0000-0000-0000000000aa\n");
    how.boot_id = (device.path() / "boot_id").string();
    // On Linux the boot-time clock counts suspended time and the monotonic one does not. Giving
    // both the same value therefore says that the machine was not suspended.
    how.monotonic = how.boottime = std::to_string(seconds);
}

// The frozen present `days` before the test's, as the time shim takes it.
std::string days_before(double days) {
    // The sum is done in double so that parts of a day work. For 60.0 / DAY the product may miss
    // 60 by a tiny amount, but doubles near NOW lie about a ten-millionth of a second apart, so
    // the difference comes out as a whole second before the cast cuts off any fraction.
    const std::time_t t = static_cast<std::time_t>(static_cast<double>(NOW) - days * DAY);
    std::tm tm;
    // UTC, to match NOW. This suits the runs whose zone is left alone, where T0 also reads as UTC.
    gmtime_r(&t, &tm);
    char text[32];
    // The ".12" is literal text in the format and repeats the hundredths of T0, so two readings
    // lie a whole number of seconds apart. days_before(2) gives "1996-01-14 20:00:00.12", the time
    // at which the readings' list shows that reading.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S.12", &tm);
    return text;
}

// A reading by eye `days` before the present, 1000 s into the same boot as
// the row's run when that is `days` later; `booted_at` moves the boot's clocks.
void earlier_reading(const Scratch& dir, const Scratch& device, double days, const std::string& behind,
                     std::int64_t seconds_into_boot = 1000) {
    // Takes the reading with the tool itself instead of writing duvavud.readings by hand, so the
    // rows do not depend on that file's layout. No environment is passed on, because this run's
    // texts are not compared.
    Invocation how = at({"--behind", behind}, "es");
    how.faketime = days_before(days);
    booted(device, how, seconds_into_boot);
    const Outcome o = run_tool(dir.path(), how);
    // A fatal assertion needs a function returning void, and it leaves only this function. The
    // tool's standard error is added to show why a reading that the row builds on was not taken.
    ASSERT_EQ(o.status, 0) << o.err;
}

// The row's run: the present, as many days into the boot as the earlier
// reading was taken before it.
void reading_now(const Scratch& device, Invocation& how, std::vector<std::string> args, double days = 0) {
    how.args = std::move(args);
    // Keeps the boot's clocks in step with the calendar. An earlier reading 2 days back was taken
    // at 1000 s; this run is at 1000 + 172800 = 173800 s, so both measures say 172800 s have
    // passed and no clock setting is inferred.
    booted(device, how, 1000 + static_cast<std::int64_t>(days * DAY));
}

// The table: a name, the preparation, the exit status and the expected texts. Rows that also check
// standard output name their fields; the others list them in order and leave the rest at the
// defaults.
std::vector<DiagnosticCase> diagnostic_cases() {
    using S = const Scratch&;
    using I = Invocation&;
    // The text for EPERM from the clock call. Real runs, a dry run and --set all meet the same
    // refusal, so their rows share it.
    const std::string refused_clock = ES + "no se puede poner en hora el reloj: Operación no permitida\n";
    return {
        {"record_refused", [](S d, S, I how) { example_state(d); how.args = {}; how.read_only_dir = true; }, 1,
         ES + "no se puede registrar la nueva referencia en {dir}/duvavud.dat: Permiso denegado (ejecútelo como root o mediante el temporizador)\n"},
        {"save_refused", [](S d, S, I how) { example_state(d); how.read_only_dir = true; }, 1,
         ES + "no se puede guardar {dir}/duvavud.dat: Permiso denegado (ejecútelo como root o mediante el temporizador)\n"},
        {"clock_refused", [](S d, S, I how) { example_state(d); how.answer_clock = false; }, 1, refused_clock},
        {"clock_refused_and_old_record_not_restored",
         [](S d, S, I how) {
             example_state(d);
             how.answer_clock = false;
             // The injected fault goes by the count of renameat calls, so renameat joins the clock
             // call in the trace. A change in how many files are saved by renaming before the
             // put-back moves that count, and "when=3" has to move with it.
             how.traced = "clock_adjtime,renameat";
             // After the state file's and the side file's saves: the put-back.
             how.strace_options = {"-e", "inject=renameat:error=EIO:when=3"};
         },
         1,
         ES + "no se puede poner en hora el reloj: Operación no permitida (y tampoco se puede restaurar el registro "
              "anterior: Error de entrada/salida; duvavud.dat conserva el nuevo, así que esta corrección se pierde)\n"},
        // A damaged record: the warning, then the new baseline's line.
        {"short_state", [](S d, S, I) { d.write("duvavud.dat", "\x01\x02\x03"); }, 0,
         DAMAGED + "tiene menos de 8 bytes\n" + BASELINE},
        {"nan_carry", [](S d, S, I) { d.write("duvavud.dat", state_bytes(LAST, NaN)); }, 0,
         DAMAGED + "la fracción pendiente no es un número\n" + BASELINE},
        {"negative_carry", [](S d, S, I) { d.write("duvavud.dat", state_bytes(LAST, -0.25f)); }, 0,
         DAMAGED + "la fracción pendiente es negativa\n" + BASELINE},
        {"infinite_carry", [](S d, S, I) { d.write("duvavud.dat", state_bytes(LAST, INF)); }, 0,
         DAMAGED + "la fracción pendiente es infinita\n" + BASELINE},
        {"huge_carry", [](S d, S, I) { d.write("duvavud.dat", state_bytes(LAST, 1e30f)); }, 0,
         DAMAGED + "la fracción pendiente es de un segundo o más\n" + BASELINE},
        {"carry_of_a_second", [](S d, S, I) { d.write("duvavud.dat", state_bytes(LAST, 1.0f)); }, 0,
         DAMAGED + "la fracción pendiente es de un segundo o más\n" + BASELINE},
        // New baselines: said, unless --quiet.
        {"first_run", [](S, S, I) {}, 0, BASELINE},
        {"run_without_a_rate", [](S d, S, I how) { example_state(d); how.args = {}; }, 0, BASELINE},
        {"first_run_quiet", [](S, S, I how) { how.args = {"--quiet", "10"}; }, 0, ""},
        {"quiet_damage_is_still_said", [](S d, S, I how) { d.write("duvavud.dat", "\x01"); how.args = {"10", "--quiet"}; },
         0, DAMAGED + "tiene menos de 8 bytes\n"},
        {"symbolic_link",
         [](S d, S, I) {
             // The target holds a perfectly good record, so the refusal can only come from the
             // link and not from what it leads to.
             d.write("elsewhere", OWED_15);
             std::filesystem::create_symlink(d.path() / "elsewhere", d.path() / "duvavud.dat");
         },
         1, ES + "no se usa duvavud.dat: es un enlace simbólico, y los enlaces simbólicos nunca se siguen\n"},
        {"fifo", [](S d, S, I) { ASSERT_EQ(mkfifo((d.path() / "duvavud.dat").c_str(), 0644), 0); }, 1,
         ES + "no se usa duvavud.dat: no es un archivo regular\n"},
        {"hard_link",
         [](S d, S, I) {
             example_state(d);
             // A second name for the same file. Saving replaces duvavud.dat by a rename, which
             // would leave other-name with the old contents; this is the separation the message
             // speaks of.
             std::filesystem::create_hard_link(d.path() / "duvavud.dat", d.path() / "other-name");
         },
         1,
         ES + "no se usa duvavud.dat: tiene otros enlaces duros, que al guardarlo dejarían de apuntar al mismo archivo\n"},
        {"state_unreadable", [](S d, S, I how) { example_state(d); unreadable(d, "duvavud.dat"); how.bound_by_modes = true; },
         1, ES + "no se puede leer duvavud.dat: Permiso denegado\n"},
        {"leftover_directory",
         [](S d, S, I) {
             example_state(d);
             // A directory stands where an interrupted save would have left a plain file.
             // Unlinking it fails with EISDIR on Linux, so the run cannot clear the way for its
             // own save and stops.
             std::filesystem::create_directory(d.path() / "duvavud.dat.new");
         },
         1, ES + "no se puede eliminar duvavud.dat.new, que dejó una ejecución anterior: Es un directorio\n"},
        {"directory_removed", [](S, S, I how) { how.remove_dir_first = true; }, 1,
         ES + "no se puede usar el directorio actual, que se ha eliminado: No existe el archivo o el directorio\n"},
        {"directory_unreadable",
         [](S d, S, I how) {
             // Write and search permission without read: the directory can be entered and names in
             // it reached, but opening the directory itself for reading is denied. The test gives
             // it ordinary permissions again afterwards.
             std::filesystem::permissions(d.path(), std::filesystem::perms(0300));
             how.bound_by_modes = true;
         },
         1, ES + "no se puede abrir el directorio {dir}: Permiso denegado\n"},
        {"lock_fails",
         [](S d, S, I how) {
             example_state(d);
             how.traced = "clock_adjtime,flock";
             // No "when" here, so each flock call fails. The run must report the error at once and
             // not take it for a lock held by another process, which is the row after this one.
             how.strace_options = {"-e", "inject=flock:error=ENOLCK"};
         },
         1, ES + "no se puede bloquear {dir}: No quedan bloqueos disponibles\n"},
        {"lock_held", [](S d, S, I) { example_state(d); }, 1,
         ES + "esperando a que termine otra ejecución de tickwise en {dir}\n" +
             ES + "no se puede bloquear {dir}: otro proceso lo tiene bloqueado desde hace 10 s\n", true},
        {"ntp_service", [](S d, S, I how) { example_state(d); how.ntp_synchronised = true; }, 0,
         ES + "aviso: un servicio NTP también mantiene en hora este reloj: los dos correctores entrarán en conflicto\n"},
        {"report_unwritable", [](S d, S, I how) { example_state(d); how.stdout_full = true; }, 1,
         ES + "no se puede escribir el informe: No queda espacio en el dispositivo\n"},
        // The command line: a refusal, then where to find help.
        {"rate_out_of_range", [](S d, S, I how) { example_state(d); how.args = {"86400,5"}; }, 2,
         ES + "ritmo fuera de rango: 86400,5 (un reloj no puede atrasar ni adelantar un día o más al día)\n" + TRY_HELP},
        {"rate_of_10000_bytes", [](S d, S, I how) { example_state(d); how.args = {std::string(10000, '9')}; }, 2,
         ES + "ritmo fuera de rango: " + std::string(64, '9') + "... (un reloj no puede atrasar ni adelantar un día o "
              "más al día)\n" + TRY_HELP},
        {"unknown_option", [](S d, S, I how) { example_state(d); how.args = {"10", "--simular"}; }, 2,
         ES + "opción no reconocida '--simular'\n" + TRY_HELP},
        {"unknown_option_of_10000_bytes",
         [](S d, S, I how) { example_state(d); how.args = {"--" + std::string(9998, 'x')}; }, 2,
         ES + "opción no reconocida '--" + std::string(62, 'x') + "...'\n" + TRY_HELP},
        {"unknown_short_option", [](S d, S, I how) { example_state(d); how.args = {"-x"}; }, 2,
         ES + "opción no reconocida '-x'\n" + TRY_HELP},
        {"rate_without_digits", [](S d, S, I how) { example_state(d); how.args = {"diez"}; }, 0,
         ES + "aviso: el ritmo 'diez' no tiene ninguna cifra y se toma como 0: no se corregirá nada\n"},
        {"option_word_after_the_end_of_options", [](S d, S, I how) { example_state(d); how.args = {"--", "--dry-run"}; }, 0,
         ES + "aviso: el ritmo '--dry-run' no tiene ninguna cifra y se toma como 0: no se corregirá nada\n"},
        // What no clock could mean.
        {"record_ahead", [](S d, S, I) { d.write("duvavud.dat", state_bytes(int32_t(NOW + 2 * 86400), 0.0f)); }, 1,
         ES + "no se corrige: la referencia de duvavud.dat (1996-01-18 20:00:00) va más de un día por delante del "
              "reloj, que marca 1996-01-16 20:00:00" + CHECK},
        {"record_too_old", [](S d, S, I) { d.write("duvavud.dat", state_bytes(5, 0.0f)); }, 1,
         ES + "no se corrige: la referencia de duvavud.dat (1970-01-01 00:00:05) va más de diez años (3652,425 días) "
              "por detrás del reloj, que marca 1996-01-16 20:00:00" + CHECK},
        // 100 days at 1000.5 s a day.
        {"step_over_a_day",
         [](S d, S, I how) {
             // The record is old but well inside the ten years allowed, and 1000.5 s a day is an
             // accepted rate. Only the product is refused: 100 * 1000.5 = 100050 s, more than the
             // 86400 s of a day.
             d.write("duvavud.dat", state_bytes(int32_t(NOW - 100 * 86400), 0.0f));
             how.args = {"1000,5"};
         },
         1,
         ES + "no se adelanta el reloj 100050 s (más de un día): es el retraso acumulado en 8640000 s a 1000,5 s al "
              "día. Compruebe el reloj y el ritmo; una ejecución sin ritmo registrará una nueva referencia\n"},
        // The hardware clock.
        {"hardware_clock_refuses", [](S d, S device, I how) { example_state(d); with_rtc(device, how); }, 1,
         ES + "no se puede poner en hora el reloj de tiempo real (RTC) /dev/rtc: Operación no apropiada para el "
              "dispositivo" + LOST},
        {"hardware_clock_unopenable",
         [](S d, S device, I how) {
             example_state(d);
             with_rtc(device, how);
             // Has to follow with_rtc, which creates the file. The open then fails with EACCES,
             // "Permiso denegado"; by that time the system clock has been stepped, hence the
             // ending that the correction is lost at power-off.
             unreadable(device, "rtc");
             how.bound_by_modes = true;
         },
         1, ES + "no se puede abrir el reloj de tiempo real (RTC) /dev/rtc: Permiso denegado" + LOST},
        {"hardware_clock_not_permitted",
         [](S d, S device, I how) {
             example_state(d);
             with_rtc(device, how);
             // EPERM and not the EACCES that mode bits give, so the same message ends in
             // "Operación no permitida". File permissions cannot produce this case, so the error
             // is handed to the harness.
             how.rtc_open_error = EPERM;
         },
         1, ES + "no se puede abrir el reloj de tiempo real (RTC) /dev/rtc: Operación no permitida" + LOST},
        {"adjtime_unreadable",
         [](S d, S device, I how) {
             example_state(d);
             with_rtc(device, how);
             // Well-formed contents, so that only the missing read permission can make the run
             // fail. The third line says whether the hardware clock keeps UTC or local time;
             // without it the run cannot tell which time to set. The message names /etc/adjtime,
             // not the path used here.
             device.write("adjtime", "0.0 0 0.0\n0\nUTC\n");
             unreadable(device, "adjtime");
             how.adjtime = (device.path() / "adjtime").string();
             how.bound_by_modes = true;
         },
         1, ES + "no se puede leer /etc/adjtime: Permiso denegado" + LOST},
        // Dry runs.
        {"dry_run_steps_and_sets_the_hardware_clock_in_utc",
         [](S d, S device, I how) {
             example_state(d);
             with_rtc(device, how);
             how.args = {"--dry-run", "10"};
             // Without this the dry run would stop at the clock, as the row
             // dry_run_stops_where_a_real_run_would expects. With it the run goes on to the
             // hardware clock, which in the absence of an adjtime file is taken to keep UTC:
             // 20:00:00 + 15 s.
             how.claim_clock_right = true;
         },
         0,
         ES + "simulación: se guardaría duvavud.dat y se adelantaría el reloj 15 s\n" +
             ES + "simulación: se pondría el reloj de tiempo real (RTC) /dev/rtc a 1996-01-16 20:00:15 UTC\n"},
        {"dry_run_sets_the_hardware_clock_in_local_time",
         [](S d, S device, I how) {
             example_state(d);
             with_rtc(device, how);
             device.write("adjtime", "0.0 0 0.0\n0\nLOCAL\n");
             how.adjtime = (device.path() / "adjtime").string();
             // Madrid is one hour ahead of UTC in January, so 21:00:00.12 there is the same
             // instant as T0 and 15 s are still owed. The zone and the time have to change
             // together; the LOCAL in adjtime then makes the expected RTC time 21:00:15 instead of
             // 20:00:15.
             how.tz = "Europe/Madrid";
             how.faketime = "1996-01-16 21:00:00.12";
             how.args = {"--dry-run", "10"};
             how.claim_clock_right = true;
         },
         0,
         ES + "simulación: se guardaría duvavud.dat y se adelantaría el reloj 15 s\n" +
             ES + "simulación: se pondría el reloj de tiempo real (RTC) /dev/rtc a 1996-01-16 21:00:15, hora local\n"},
        {"dry_run_records_a_baseline", [](S, S, I how) { how.args = {"--dry-run", "10"}; }, 0,
         ES + "simulación: se registraría una nueva referencia en duvavud.dat\n"},
        // No boot id: no side file, so nothing at all.
        {"dry_run_nothing_due",
         [](S d, S, I how) {
             // The last update is the present second, so no time has passed and only the 0.25 s
             // carried is owed. That is less than a whole second, so no step is due.
             d.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(NOW), 0.25f));
             how.args = {"--dry-run", "10"};
             how.boot_id = "none";
         },
         0, ES + "simulación: aún no hay nada que corregir; no se cambiaría nada\n"},
        {"dry_run_stops_where_a_real_run_would", [](S d, S, I how) { example_state(d); how.args = {"--dry-run", "10"}; }, 1,
         refused_clock + ES + "simulación: una ejecución real se detendría aquí; no se ha cambiado nada\n"},
        // An errno value the catalogue has no text for.
        {"unknown_error",
         [](S d, S, I how) {
             example_state(d);
             how.args = {};
             how.traced = "clock_adjtime,renameat";
             // Fails each renameat, the first being the one that puts the new baseline in place.
             // EREMOTEIO is 121 on Linux, and since the catalogue has no words for it the message
             // falls back to the number.
             how.strace_options = {"-e", "inject=renameat:error=EREMOTEIO"};
         },
         1, ES + "no se puede registrar la nueva referencia en {dir}/duvavud.dat: Error desconocido 121\n"},
        // Two rates and readings.
        {"two_rates_without_a_boot_id",
         [](S d, S, I how) {
             example_state(d);
             how.args = {"10:2"};
             // Two rates can only be told apart when the run knows whether the machine was
             // restarted. Without the boot id it still corrects, with the first rate for the whole
             // time, and exits with 0.
             how.boot_id = "none";
         },
         0,
         ES + "aviso: no se puede leer el identificador de este arranque (No existe el archivo o el directorio): "
              "esta ejecución aplica el primer ritmo a todo el tiempo\n"},
        {"reading_not_a_time", [](S, S, I how) { how.args = {"--reading", "25:61:00"}; }, 2,
         ES + "no es una hora: '25:61:00' (escriba AAAA-MM-DD HH:MM:SS o HH:MM:SS, en hora local)\n"
              "Pruebe 'tickwise_es --help' para más información.\n"},
        {"nothing_to_forget", [](S, S, I how) { how.args = {"--forget-readings"}; }, 0,
         ES + "no hay lecturas que descartar\n"},
        // The command line read whole.
        {"two_reading_options", [](S, S, I how) { how.args = {"--readings", "--forget-readings"}; }, 2,
         ES + "'--readings' y '--forget-readings' no pueden ir juntas: indique solo una de las dos\n" + TRY_HELP},
        {"reading_option_twice", [](S, S, I how) { how.args = {"--behind=1", "--behind", "2"}; }, 2,
         ES + "'--behind' aparece dos veces: indíquela una sola vez\n" + TRY_HELP},
        {"second_rate_word", [](S, S, I how) { how.args = {"10", "2"}; }, 2,
         ES + "argumento de más: '2' (escriba un solo RITMO, o RITMO:RITMO_RTC en una sola palabra)\n" + TRY_HELP},
        {"rate_with_a_reading_option", [](S, S, I how) { how.args = {"--readings", "10"}; }, 2,
         ES + "argumento de más: '10' (--readings no lleva ritmo)\n" + TRY_HELP},
        {"date_and_time_unquoted", [](S, S, I how) { how.args = {"--reading", "2027-01-05", "12:01:00"}; }, 2,
         ES + "no es una hora: '2027-01-05' (escriba la fecha y la hora juntas, entre comillas: "
              "--reading '2027-01-05 12:01:00')\n" + TRY_HELP},
        {"rate_slip_at_the_colon", [](S, S, I how) { how.args = {"1e3:2"}; }, 2,
         ES + "no es un ritmo: '1e3:2' (escriba RITMO o RITMO:RITMO_RTC, números decimales como 10,4 o "
              "10,4:-2,1)\n" + TRY_HELP},
        {"offset_just_over_a_day", [](S, S, I how) { how.args = {"--behind", "-86400,0000001"}; }, 1,
         ES + "no se guarda la lectura: el reloj estaría desviado -86400,0000001 s, más de un día; compruebe la "
              "fecha y la hora de la lectura\n"},
        {"offset_far_over_a_day", [](S, S, I how) { how.args = {"--behind", "1" + std::string(308, '0')}; }, 1,
         ES + "no se guarda la lectura: el reloj estaría desviado más de 31 años; compruebe la fecha y la hora de "
              "la lectura\n"},
        {"dry_run_steps_then_stops_at_the_hardware_clock",
         [](S d, S device, I how) {
             example_state(d);
             with_rtc(device, how);
             how.rtc_open_error = EACCES;
             how.args = {"--dry-run", "10"};
             // Lets the dry run get past the system clock, so the error it meets is that of the
             // RTC. The summary must then name the two things a real run would already have done,
             // saving the record and stepping 15 s, before it stopped.
             how.claim_clock_right = true;
         },
         1,
         ES + "no se puede abrir el reloj de tiempo real (RTC) /dev/rtc: Permiso denegado" + LOST + ES +
             "simulación: una ejecución real guardaría duvavud.dat, adelantaría el reloj 15 s y se detendría ahí; "
             "no se ha cambiado nada\n"},
        {"two_rates_without_the_side_file",
         [](S d, S device, I how) {
             example_state(d);
             // The boot id can be read in this row, so the side file is the only thing missing and
             // the warning is a different one from that of two_rates_without_a_boot_id.
             booted(device, how, 1000);
             how.args = {"10:2"};
         },
         0,
         ES + "aviso: falta duvavud.clocks: esta ejecución aplica el primer ritmo a todo el tiempo transcurrido desde "
              "la última corrección y vuelve a crear el archivo\n"},
        {"side_file_is_a_link",
         [](S d, S device, I how) {
             example_state(d);
             booted(device, how, 1000);
             // The link points nowhere. Followed, it would look like a missing side file and lead
             // to the mere warning of the row before; the refusal with status 1 shows that the
             // link itself is examined.
             std::filesystem::create_symlink(d.path() / "elsewhere", d.path() / "duvavud.clocks");
             how.args = {"10:2"};
         },
         1, ES + "no se usa duvavud.clocks: es un enlace simbólico, y los enlaces simbólicos nunca se siguen\n"},
        {"dry_run_nothing_due_keeps_the_side_file_and_the_hardware_clock",
         [](S d, S device, I how) {
             d.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(NOW), 0.25f));
             // With a boot id the side file can be written, so even a run with nothing to step has
             // something to save. This is what sets the row apart from dry_run_nothing_due, where
             // the boot id is "none" and nothing would change.
             booted(device, how, 1000);
             with_rtc(device, how);
             how.args = {"--dry-run", "10:2"};
         },
         0,
         ES + "aviso: falta duvavud.clocks: esta ejecución aplica el primer ritmo a todo el tiempo transcurrido desde "
              "la última corrección y vuelve a crear el archivo\n" +
             ES + "simulación: aún no hay nada que corregir; se guardaría duvavud.clocks y se pondría en hora el reloj "
                  "de tiempo real (RTC)\n"},
        // Without an RTC the dry run promises none.
        {"dry_run_nothing_due_without_an_rtc",
         [](S d, S device, I how) {
             d.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(NOW), 0.25f));
             booted(device, how, 1000);
             how.args = {"--dry-run", "10:2"};
         },
         0,
         ES + "aviso: falta duvavud.clocks: esta ejecución aplica el primer ritmo a todo el tiempo transcurrido desde "
              "la última corrección y vuelve a crear el archivo\n" +
             ES + "simulación: aún no hay nada que corregir; se guardaría duvavud.clocks (no hay reloj de tiempo real "
                  "(RTC) que poner en hora)\n"},
        {"dry_run_nothing_due_keeps_the_readings",
         [](S d, S device, I how) {
             earlier_reading(d, device, 0, "0");
             // Written after the earlier reading's run, so that this row's record is the one the
             // dry run finds. The reading leaves a duvavud.readings behind, and that adds the
             // second line about noting the run in it.
             d.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(NOW), 0.25f));
             reading_now(device, how, {"--dry-run", "10"});
         },
         0,
         ES + "simulación: aún no hay nada que corregir; se guardaría duvavud.clocks (no hay reloj de tiempo real "
              "(RTC) que poner en hora)\n" +
             ES + "simulación: aún no hay nada que corregir; se guardaría duvavud.readings con esta ejecución anotada\n"},
        // One rate: only a damaged side file is said.
        {"one_rate_side_file_damaged",
         [](S d, S device, I how) {
             example_state(d);
             booted(device, how, 1000);
             // Here the side file exists and the boot id can be read, so only the contents are at
             // fault. With a single rate a missing file goes unmentioned; a damaged one is still
             // reported, and the run goes on to write a new one.
             d.write("duvavud.clocks", std::string(92, 'x'));
             how.args = {"10"};
         },
         0,
         ES + "aviso: duvavud.clocks está dañado: esta ejecución no cuenta lo que el reloj perdió en los arranques "
              "desde la última corrección y vuelve a crear el archivo\n"},
        // The readings: their lines on standard output, the ± in each encoding.
        {.name = "first_reading",
         .setup = [](S, S device, I how) { reading_now(device, how, {"--behind", "2,5"}); },
         .status = 0,
         .err = ES + "se ha guardado la primera lectura en {dir}/duvavud.readings\n",
         .out = "lectura 1: el reloj va 2,5 s atrasado (±1,0 s)\n"
                "la lectura 1 no se corrige hasta que otra lectura coincida con ella: tome otra dentro de un "
                "minuto, o ponga el reloj en hora según ella con --set\n"
                "aún no hay ritmo: las lecturas abarcan menos de un día; tome otra lectura después del "
                "1996-01-17 20:00:00\n"},
        {.name = "reading_ahead",
         .setup = [](S, S device, I how) { reading_now(device, how, {"--behind", "-2 ±0,5"}); },
         .status = 0,
         .err = ES + "se ha guardado la primera lectura en {dir}/duvavud.readings\n",
         .out = "lectura 1: el reloj va 2,0 s adelantado (±0,5 s)\n"
                "aún no hay ritmo: las lecturas abarcan menos de un día; tome otra lectura después del "
                "1996-01-17 20:00:00\n"},
        // The rate's +- holds its wander to a month past the latest reading (RATE_WANDER).
        {.name = "readings_give_a_rate",
         .setup =
             [](S d, S device, I how) {
                 // No delay two days ago and 20 s now give 20 / 2 = 10.00 s a day. Nothing was
                 // stepped by tickwise in between, so the whole 20 s count as lost.
                 earlier_reading(d, device, 2, "0");
                 reading_now(device, how, {"--behind", "20"}, 2);
             },
         .status = 0,
         .err = "",
         .out = "lectura 2: el reloj va 20,0 s atrasado (±1,0 s)\n"
                "desde la lectura 1, hace 2,0 días: ha perdido 20,0 s, de los que tickwise ha adelantado 0,0 s\n"
                "ritmo: 10,00 s al día (±1,45)\n"
                "para usarlo: systemctl enable --now tickwise-es@10.00.timer\n"},
        // The rate's +- holds its wander to a month past the latest reading (RATE_WANDER).
        {.name = "readings_listed",
         .setup =
             [](S d, S device, I how) {
                 earlier_reading(d, device, 2, "0");
                 // Taken at the present, with the boot clocks moved on to match: 1000 + 2 * DAY,
                 // the same value reading_now gives the listing run. Left at the default 1000, the
                 // two days between the readings would not show on the boot's clocks.
                 earlier_reading(d, device, 0, "20", 1000 + 2 * DAY);
                 reading_now(device, how, {"--readings"}, 2);
             },
         .status = 0,
         .err = "",
         .out = "lecturas de {dir}/duvavud.readings:\n"
                "lectura 1: 1996-01-14 20:00:00, 0,0 s de retraso (±1,0 s), residuo 0,00 s\n"
                "lectura 2: 1996-01-16 20:00:00, 20,0 s de retraso (±1,0 s), residuo 0,00 s\n"
                "ritmo: 10,00 s al día (±1,45)\n"
                "próxima lectura después del 1996-01-17 20:00:00, cuando el reloj pueda ir desviado un segundo\n"
                "para usarlo: systemctl enable --now tickwise-es@10.00.timer\n"},
        {.name = "one_reading_listed",
         .setup =
             [](S d, S device, I how) {
                 earlier_reading(d, device, 0, "3");
                 reading_now(device, how, {"--readings"});
             },
         .status = 0,
         .err = "",
         .out = "lecturas de {dir}/duvavud.readings:\n"
                "lectura 1: 1996-01-16 20:00:00, 3,0 s de retraso (±1,0 s)\n"
                "aún no hay ritmo: las lecturas abarcan menos de un día; tome otra lectura después del "
                "1996-01-17 20:00:00\n"},
        {.name = "readings_listed_ahead",
         .setup =
             [](S d, S device, I how) {
                 // A negative --behind means the clock is ahead. The list drops the sign and says
                 // "de adelanto" instead, which is the wording this row is here for.
                 earlier_reading(d, device, 0, "-4");
                 reading_now(device, how, {"--readings"});
             },
         .status = 0,
         .err = "",
         .out = "lecturas de {dir}/duvavud.readings:\n"
                "lectura 1: 1996-01-16 20:00:00, 4,0 s de adelanto (±1,0 s)\n"
                "aún no hay ritmo: las lecturas abarcan menos de un día; tome otra lectura después del "
                "1996-01-17 20:00:00\n"},
        // The rate's +- holds its wander to a month past the latest reading (RATE_WANDER).
        {.name = "rate_too_uncertain",
         .setup =
             [](S d, S device, I how) {
                 // One day apart is just enough span: the text no longer says that the readings
                 // cover less than a day. What holds the rate back is its uncertainty, ±2.85
                 // around 1.00 s a day.
                 earlier_reading(d, device, 1, "0");
                 reading_now(device, how, {"--behind", "1"}, 1);
             },
         .status = 0,
         .err = "",
         .out = "lectura 2: el reloj va 1,0 s atrasado (±1,0 s)\n"
                "desde la lectura 1, hace 1,0 días: ha perdido 1,0 s, de los que tickwise ha adelantado 0,0 s\n"
                "aún no hay ritmo: 1,00 s al día (±2,85) es todavía demasiado impreciso; tome otra lectura después "
                "del 1996-01-29 23:24:40\n"},
        // The rate's +- holds its wander to a month past the latest reading (RATE_WANDER).
        {.name = "clock_gains",
         .setup =
             [](S d, S device, I how) {
                 earlier_reading(d, device, 2, "0");
                 // 20 s ahead after 2 days gives -10.00 s a day. The rate is still reported, but
                 // the line proposing a timer is replaced by the reason why there is none.
                 reading_now(device, how, {"--behind", "-20"}, 2);
             },
         .status = 0,
         .err = "",
         .out = "lectura 2: el reloj va 20,0 s adelantado (±1,0 s)\n"
                "desde la lectura 1, hace 2,0 días: se ha adelantado 20,0 s, con 0,0 s adelantados por tickwise\n"
                "ritmo: -10,00 s al día (±1,45)\n"
                "no se propone ningún temporizador: con -10,00 s al día el reloj adelanta, y tickwise solo corrige "
                "relojes que atrasan\n"},
        {.name = "clock_too_fast",
         .setup =
             [](S d, S device, I how) {
                 earlier_reading(d, device, 2, "0");
                 // 1500 s a day is more than any clock tickwise corrects loses: the
                 // two that agree are a shift from the first, and neither is used.
                 earlier_reading(d, device, 60.0 / DAY, "2999.9", 1000 + 2 * DAY - 60);
                 // 3000 s against 2999.9 s a minute earlier: these two agree, while against the
                 // first reading they would mean 3000 / 2 = 1500 s a day. The minute between them
                 // rounds to "0,0 días". The advice says --forget-reading 2 twice because after
                 // the first time reading 3 becomes reading 2.
                 reading_now(device, how, {"--behind", "3000"}, 2);
             },
         .status = 0,
         .err = "",
         .out = "lectura 3: el reloj va 3000,0 s atrasado (±1,0 s)\n"
                "desde la lectura 2, hace 0,0 días: ha perdido 0,1 s, de los que tickwise ha adelantado 0,0 s\n"
                "las lecturas 2 y 3 coinciden entre sí, pero no con las anteriores: el reloj se puso en hora o "
                "cambió de ritmo; no se usa ninguna de las dos hasta que usted decida: descártelas con "
                "--forget-reading 2 (dos veces), o empiece de cero con --forget-readings\n"
                "aún no hay ritmo: las lecturas abarcan menos de un día; tome otra lectura después del "
                "1996-01-15 20:00:00\n"},
        // Two days of the clock, ten seconds of the boot: set by something else.
        {.name = "clock_set_in_between",
         .setup =
             [](S d, S device, I how) {
                 earlier_reading(d, device, 2, "0");
                 reading_now(device, how, {"--behind", "20"});
                 // Must come after reading_now, which sets both clocks to 1000. With 1010 the boot
                 // is only 10 s older than at the first reading, while the calendar has moved by
                 // two days.
                 how.monotonic = how.boottime = "1010";
             },
         .status = 0,
         .err = "",
         .out = "lectura 2: el reloj va 20,0 s atrasado (±1,0 s)\n"
                "desde la lectura 1, hace 2,0 días: ha perdido 20,0 s, de los que tickwise ha adelantado 0,0 s\n"
                "la lectura 2 no se corrige hasta que otra lectura coincida con ella: tome otra dentro de un "
                "minuto, o ponga el reloj en hora según ella con --set\n"
                "no se tienen en cuenta las lecturas anteriores a la lectura 2: otro programa puso en hora el reloj "
                "después de tomarlas\n"
                "aún no hay ritmo: las lecturas abarcan menos de un día; tome otra lectura después del "
                "1996-01-17 20:00:00\n"},
        {.name = "reading_misses",
         .setup =
             [](S d, S device, I how) {
                 earlier_reading(d, device, 1, "0");
                 // Just past the limit the message describes: half an hour is 1800 s, plus 1000 s
                 // for the one day since the last reading makes 2800 s, and 3000 s is more. A
                 // value below 2800 would not be turned away on this ground.
                 reading_now(device, how, {"--behind", "3000"}, 1);
             },
         .status = 1,
         .err = ES + "no se guarda la lectura: se aparta 3000 s de lo que predicen las lecturas anteriores, más de lo "
                     "admitido (media hora y, mientras las lecturas abarquen menos de un día, 1000 s más por cada día "
                     "desde la última); compruebe la hora escrita, TZ y el horario de verano, o descarte las lecturas "
                     "con --forget-readings\n",
         .out = ""},
        {"no_such_date", [](S, S device, I how) { reading_now(device, how, {"--reading", "1996-02-30 12:00:00"}); }, 2,
         ES + "la fecha u hora '1996-02-30 12:00:00' no existe en la zona horaria local (compruebe la fecha y, si "
              "coincide con un cambio de horario, TZ)\n" + TRY_HELP},
        {"reading_without_its_value", [](S, S device, I how) { reading_now(device, how, {"--reading"}); }, 2,
         ES + "la opción '--reading' requiere un argumento\n" + TRY_HELP},
        {"readings_damaged",
         [](S d, S device, I how) {
             // Listing the readings needs the file, so damage ends the run with status 1. The last
             // row of the table has the same contents under a correcting run, which only warns.
             d.write("duvavud.readings", "not readings");
             reading_now(device, how, {"--readings"});
         },
         1, ES + "duvavud.readings está dañado: use --forget-readings para empezar de cero\n"},
        {"readings_a_link",
         [](S d, S device, I how) {
             std::filesystem::create_symlink(d.path() / "elsewhere", d.path() / "duvavud.readings");
             reading_now(device, how, {"--readings"});
         },
         1, ES + "no se usa duvavud.readings: es un enlace simbólico, y los enlaces simbólicos nunca se siguen\n"},
        {"readings_forgotten",
         [](S d, S device, I how) {
             // One reading stored, so the message counts 1 and names the file as removed. The row
             // nothing_to_forget covers the same option with no file there.
             earlier_reading(d, device, 0, "0");
             reading_now(device, how, {"--forget-readings"});
         },
         0, ES + "lectura descartada: 1; se ha eliminado {dir}/duvavud.readings\n"},
        // --set and --forget-reading N.
        {"set_without_a_reading", [](S, S, I how) { how.args = {"--set"}; }, 2,
         ES + "'--set' pone el reloj en hora según una lectura: indíquelo con --reading HORA o --behind SEGUNDOS\n" +
             TRY_HELP},
        {.name = "set_forward",
         .setup = [](S, S device, I how) { reading_now(device, how, {"--behind", "2,5", "--set"}); },
         .status = 0,
         .err = ES + "se ha guardado la primera lectura en {dir}/duvavud.readings\n",
         .out = "lectura 1: el reloj va 2,5 s atrasado (±1,0 s)\n"
                "aún no hay ritmo: las lecturas abarcan menos de un día; tome otra lectura después del "
                "1996-01-17 20:00:00\n"
                "reloj puesto en hora según la lectura: adelantado 2,500 s\n"},
        {.name = "set_back",
         .setup = [](S, S device, I how) { reading_now(device, how, {"--set", "--behind", "-0,25"}); },
         .status = 0,
         .err = ES + "se ha guardado la primera lectura en {dir}/duvavud.readings\n",
         .out = "lectura 1: el reloj va 0,3 s adelantado (±1,0 s)\n"
                "aún no hay ritmo: las lecturas abarcan menos de un día; tome otra lectura después del "
                "1996-01-17 20:00:00\n"
                "reloj puesto en hora según la lectura: atrasado 0,250 s\n"},
        {"set_refused", [](S, S device, I how) {
             reading_now(device, how, {"--behind", "3", "--set"});
             // reading_now sets only the arguments and the boot's clocks, so the refusal can be
             // added after it. The expected text is the refusal alone, without the line about a
             // first reading saved that set_forward has.
             how.answer_clock = false;
         },
         1, refused_clock},
        {"dry_run_set_forward",
         [](S, S device, I how) {
             reading_now(device, how, {"--dry-run", "--behind", "3", "--set"});
             // Needed for the same reason as in the other dry runs that step: without it the run
             // would report the clock's refusal instead of what it would do.
             how.claim_clock_right = true;
         },
         0, ES + "simulación: se guardaría la lectura y se adelantaría el reloj 3,000 s\n"},
        {"dry_run_set_back",
         [](S, S device, I how) {
             reading_now(device, how, {"--dry-run", "--behind", "-3", "--set"});
             how.claim_clock_right = true;
         },
         0, ES + "simulación: se guardaría la lectura y se atrasaría el reloj 3,000 s\n"},
        {"forget_reading_not_a_number", [](S, S, I how) { how.args = {"--forget-reading", "0"}; }, 2,
         ES + "no es un número de lectura: '0' (indique un número desde 1, tal como las numera --readings)\n" + TRY_HELP},
        {"no_such_reading",
         [](S d, S device, I how) {
             earlier_reading(d, device, 0, "0");
             // One past the end: with a single reading stored, 2 is a well-formed number that
             // names nothing. The row before has 0, which is refused as a number before any
             // reading is looked for.
             reading_now(device, how, {"--forget-reading", "2"});
         },
         2,
         ES + "no hay ninguna lectura '2' que descartar: hay 1 guardadas, numeradas desde 1 como en --readings\n" +
             TRY_HELP},
        {"reading_forgotten",
         [](S d, S device, I how) {
             // Two readings at the same moment, 0 s and 1 s behind, each within the other's ±1 s,
             // so both are kept. Dropping the first leaves one and moves the other down to number
             // 1.
             earlier_reading(d, device, 0, "0");
             earlier_reading(d, device, 0, "1");
             reading_now(device, how, {"--forget-reading", "1"});
         },
         0, ES + "se ha descartado la lectura 1: las posteriores se numeran ahora con uno menos (quedan 1)\n"},
        {"latest_reading_forgotten",
         [](S d, S device, I how) {
             earlier_reading(d, device, 0, "0");
             earlier_reading(d, device, 0, "1");
             // Dropping the last one moves no numbers, so the text differs from that of the row
             // before although the count left is the same.
             reading_now(device, how, {"--forget-reading", "2"});
         },
         0, ES + "se ha descartado la lectura 2, la más reciente: las demás conservan su número (quedan 1)\n"},
        {"only_reading_forgotten",
         [](S d, S device, I how) {
             earlier_reading(d, device, 0, "0");
             reading_now(device, how, {"--forget-reading", "1"});
         },
         0, ES + "se ha descartado la lectura 1, la única: no queda ninguna lectura\n"},
        {"dry_run_forget_reading",
         [](S d, S device, I how) {
             earlier_reading(d, device, 0, "0");
             reading_now(device, how, {"--dry-run", "--forget-reading", "1"});
         },
         0, ES + "simulación: se descartaría la lectura 1 de duvavud.readings\n"},
        // auto: no readings yet, then a step at their rate less half its ±.
        {"auto_no_readings", [](S, S device, I how) { reading_now(device, how, {"auto"}); }, 0,
         ES + "aún no hay lecturas, así que no hay ritmo: no se corrige nada hasta que lo den; tome la primera: "
              "tickwise_es --reading HH:MM:SS --set\n" + BASELINE},
        {"auto_unchecked",
         [](S d, S device, I how) {
             earlier_reading(d, device, 2, "0");
             // Two readings give 10 s a day, the rate that a plain --behind run would already
             // propose. A run with auto asks for more: until a third reading agrees it corrects
             // nothing, and still exits with 0.
             earlier_reading(d, device, 0, "20", 1000 + 2 * DAY);
             example_state(d);
             reading_now(device, how, {"auto"}, 2);
         },
         0,
         ES + "las lecturas apenas bastan para dar un ritmo, y ninguna otra lo comprueba: no se corrige nada hasta que "
              "otra coincida; tome otra lectura después del 1996-01-17 20:00:00\n"},
        {"auto_steps",
         [](S d, S device, I how) {
             earlier_reading(d, device, 4, "0");
             earlier_reading(d, device, 2, "20", 1000 + 2 * DAY);
             // The third reading lies on the line of the first two, 0, 20 and 40 s at two-day
             // steps, and so confirms 10.00 s a day with ±0.78. Half of that, 0.39, is taken off:
             // 10.00 - 0.39 = 9.61, the rate the run announces.
             earlier_reading(d, device, 0, "40", 1000 + 4 * DAY);
             example_state(d);
             reading_now(device, how, {"auto"}, 4);
         },
         0,
         ES + "a 9,61 s al día: el ritmo de las lecturas, 10,00 (±0,78), menos la mitad de su ±, para que el reloj "
              "quede atrasado\n"},
        {"correcting_run_cannot_count_itself",
         [](S d, S device, I how) {
             example_state(d);
             // A correction at a given rate does not need the readings, so the damage costs only
             // the note of this run in the file: a warning and status 0. The valid record written
             // above lets the run correct as usual.
             d.write("duvavud.readings", "not readings");
             reading_now(device, how, {"10"});
         },
         0,
         ES + "aviso: no se puede usar duvavud.readings, así que esta ejecución no queda anotada en él; para empezar "
              "de cero, use --forget-readings\n"},
    };
}

void PrintTo(const DiagnosticCase& k, std::ostream* os) { *os << k.name; }

// Pieces of the English edition's texts (between their values) and of the C
// library's errno texts, long enough to mean something.
std::vector<std::string> english_phrases() {
    // Gathers text that must not turn up in Spanish output. It comes from the English catalogue
    // itself, so a diagnostic added there is covered without a change here.
    std::vector<std::string> phrases;
    for (std::string_view text : CATALOG_EN.diagnostics) {
        // Walks through the text from one %s to the next. The view is a copy, so shortening it
        // leaves the catalogue alone, and the min keeps remove_prefix within the text when no %s
        // is left. "cannot read %s: %s" gives "cannot read " with 12 bytes, which is kept, and
        // then ": ", which is too short.
        for (std::size_t at; !text.empty(); text.remove_prefix(std::min(text.size(), at + 2))) {
            at = std::min(text.find("%s"), text.size());
            if (at > 8) phrases.emplace_back(text.substr(0, at));
        }
    }
    phrases.emplace_back(CATALOG_EN.try_help);
    // The numbers run up to 133, the last errno value of Linux. strerror answers in English as
    // long as the test program has not switched its own locale. These texts are added whatever
    // their length, unlike the catalogue's pieces.
    for (int error = 1; error < 134; ++error) phrases.emplace_back(std::strerror(error));
    return phrases;
}

class SpanishDiagnostics : public ::testing::TestWithParam<DiagnosticCase> {};

// Runs a row once in each encoding and checks the exit status, the exact bytes of the messages
// and, where the row gives them, those of standard output. A last pass looks for English left in
// either.
TEST_P(SpanishDiagnostics, AreWrittenInSpanishInTheReportsEncoding) {
    const DiagnosticCase& k = GetParam();
    // Static, so the list is built at the first row and shared by the rest.
    static const std::vector<std::string> english = english_phrases();
    // Each encoding comes with the locale setting that selects it; the empty one stands for no
    // setting at all, which leads to code page 850. The environment table above checks these
    // choices on their own.
    for (const auto& [codeset, locale] : {std::pair{CP850, ""}, std::pair{UTF8, "LANG=es_ES.UTF-8"},
                                          std::pair{LATIN1, "LANG=es_ES@euro"}}) {
        // New directories for each encoding, because both the setup and the run change them: a
        // baseline recorded in the first round would hide the failure in the second.
        Scratch dir, device;
        Invocation how = at({"10"}, "es");
        if (*locale != '\0') how.env = {locale};
        k.setup(dir, device, how);
        // Only after the setup, which still has to create its files in that directory.
        if (how.read_only_dir) std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
        // Locks the directory itself, not a file in it. A flock lock belongs to the open file
        // description, so the tool, which opens the directory for itself, meets it as somebody
        // else's lock. The value -1 means that no lock is wanted.
        const int lock = k.hold_lock ? open(dir.path().c_str(), O_RDONLY | O_DIRECTORY) : -1;
        // For rows without a lock the first half decides and flock is not called. Should the open
        // have failed, flock on -1 fails too, and the test stops here instead of running without
        // the lock.
        ASSERT_TRUE(!k.hold_lock || flock(lock, LOCK_EX) == 0);
        std::string expected = k.err;
        // The full path is filled in with its symbolic links resolved. This has to happen before
        // the run: canonical throws for a path that does not exist, and one row has its directory
        // removed.
        if (const std::size_t at = expected.find("{state}"); at != std::string::npos)
            expected.replace(at, 7, (std::filesystem::canonical(dir.path()) / "duvavud.dat").string());
        // Repeated because a text can name the directory more than once, as the one for a held
        // lock does. The 5 is the length of "{dir}". The loop ends because the inserted path does
        // not contain the placeholder itself.
        for (std::size_t at; (at = expected.find("{dir}")) != std::string::npos;)
            expected.replace(at, 5, std::filesystem::canonical(dir.path()).string());

        const Outcome o = run_tool(dir.path(), how);
        // Closing the only descriptor releases the lock. It comes after the run, so the tool finds
        // the directory locked for the whole of its wait.
        if (lock >= 0) close(lock);

        EXPECT_EQ(o.status, k.status) << codeset;
        // The path was filled in while the text was still UTF-8 and is converted along with it, so
        // the comparison covers the whole of standard error, including its line ends.
        EXPECT_EQ(o.err, in(codeset, expected)) << codeset;
        if (k.out) {
            // Works on a copy, since the row is const and its text is needed again with the
            // placeholder for the next encoding.
            std::string out = *k.out;
            for (std::size_t at; (at = out.find("{dir}")) != std::string::npos;)
                out.replace(at, 5, std::filesystem::canonical(dir.path()).string());
            EXPECT_EQ(o.out, in(codeset, out)) << codeset;
        }
        // Catches English that the exact comparison would let through: a row whose expected text
        // was itself copied with an English phrase in it would match above but fail here.
        for (const std::string& phrase : english) {
            EXPECT_EQ(o.err.find(phrase), std::string::npos) << phrase;
            if (k.out) {
                EXPECT_EQ(o.out.find(phrase), std::string::npos) << phrase;
            }
        }
        std::error_code gone;  // a run may have removed it
        // Rows leave the directory at 0555 or 0300, under which its entries cannot be listed and
        // removed for the clean-up. The overload with an error code reports a missing directory
        // through `gone` instead of throwing.
        std::filesystem::permissions(dir.path(), std::filesystem::perms(0755), gone);
    }
}

// Both suites use the prefix Table; the fixture's name keeps them apart, as in
// Table/SpanishDiagnostics. The row names become test names, so a new row needs one that no other
// row has.
INSTANTIATE_TEST_SUITE_P(Table, SpanishDiagnostics, ::testing::ValuesIn(diagnostic_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tickwise::testing
