// The platform layer against the kernel: the signals a run holds, as the
// process's own mask shows them; a write to a closed pipe once SIGPIPE is
// ignored; the RTC's driver name, looked up in a sysfs tree of the test's.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/rtc.h"
#include "platform/signals.h"
#include "scratch.h"

namespace tickwise {
namespace {

using testing::Scratch;

// Each ends the process by default and comes from outside the run: held
// from the save to the exit (and SIGRTMIN..SIGRTMAX, checked apart).
const int HELD[] = {
    SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
    SIGVTALRM, SIGPROF, SIGIO, SIGXCPU, SIGXFSZ, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// The faults of the run's own code (no mask holds one off: the kernel forces
// it through), and the signals that by default stop, continue or do nothing:
// left deliverable.
const int LEFT[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT,
                    SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH};

// Each test starts from an empty mask and SIGPIPE at its default, as the
// tool does, whatever the test runner inherited; the runner's are put back.
class Signals : public ::testing::Test {
protected:
    void SetUp() override {
        sigset_t empty;
        sigemptyset(&empty);
        ASSERT_EQ(sigprocmask(SIG_SETMASK, &empty, &saved_mask_), 0);
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigemptyset(&default_action.sa_mask);
        ASSERT_EQ(sigaction(SIGPIPE, &default_action, &saved_pipe_), 0);
    }
    void TearDown() override {
        sigaction(SIGPIPE, &saved_pipe_, nullptr);
        sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    }

    // The process's signal mask as the kernel keeps it.
    static sigset_t mask() {
        sigset_t set;
        sigemptyset(&set);
        EXPECT_EQ(sigprocmask(SIG_BLOCK, nullptr, &set), 0);
        return set;
    }

    // The signals this process can block at all: qemu-user (the armhf tests)
    // keeps the last real-time ones for itself.
    static sigset_t blockable() {
        sigset_t all, before;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &before);
        const sigset_t set = mask();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return set;
    }

private:
    sigset_t saved_mask_;
    struct sigaction saved_pipe_;
};

TEST_F(Signals, HeldAreEveryOneThatEndsTheProcessButTheFaults) {
    const sigset_t can = blockable();
    hold_termination_signals();
    const sigset_t set = mask();
    for (int signal : HELD) EXPECT_TRUE(sigismember(&set, signal)) << signal << " " << strsignal(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        if (!sigismember(&can, signal)) continue;
        EXPECT_TRUE(sigismember(&set, signal)) << signal << " " << strsignal(signal);
    }
    for (int signal : LEFT) EXPECT_FALSE(sigismember(&set, signal)) << signal << " " << strsignal(signal);
}

TEST_F(Signals, BrokenPipeIgnoredMakesTheWriteFail) {
    ignore_broken_pipe();
    struct sigaction now;
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
    ASSERT_EQ(now.sa_handler, SIG_IGN) << "the write below would end the test run";
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);  // no reader
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE) << strerror(errno);
    close(ends[1]);
}

// A sysfs tree of the test's: dev/char/MAJOR:MINOR/name for a few devices.
class DriverName : public ::testing::Test {
protected:
    void SetUp() override {
        entry("252:0", "rtc_cmos 00:05\n");
        entry("253:1", "rtc-efi rtc-efi.0\n");
        entry("1:253", "swapped numbers\n");          // where major and minor swapped would lead
        entry("4000:70000", "rtc-pcf8563 1-0051\n");  // numbers past the old 8-bit fields of dev_t
        entry("248:0", "sun6i-rtc");                  // no line end
        entry("254:0", nullptr);                      // a device without a name
        std::filesystem::create_directories(sys.path() / "dev/char/249:0/name");  // unreadable as text
    }

    void entry(const std::string& numbers, const char* name) {
        std::filesystem::create_directories(sys.path() / "dev/char" / numbers);
        if (name != nullptr) sys.write("dev/char/" + numbers + "/name", name);
    }

    Scratch sys;
};

TEST_F(DriverName, IsReadFromTheDevicesNumbers) {
    struct Case {
        const char* name;
        dev_t device;
        std::size_t size = 64;
        int error = 0;
        const char* driver;
    };
    const Case cases[] = {
        {.name = "cmos", .device = makedev(252, 0), .driver = "rtc_cmos 00:05"},
        {.name = "major_then_minor", .device = makedev(253, 1), .driver = "rtc-efi rtc-efi.0"},
        {.name = "wide_numbers", .device = makedev(4000, 70000), .driver = "rtc-pcf8563 1-0051"},
        {.name = "no_line_end", .device = makedev(248, 0), .driver = "sun6i-rtc"},
        {.name = "cut_to_size", .device = makedev(252, 0), .size = 9, .driver = "rtc_cmos"},
        {.name = "no_name", .device = makedev(254, 0), .error = ENOENT, .driver = ""},
        {.name = "no_entry", .device = makedev(10, 5), .error = ENOENT, .driver = ""},
        {.name = "name_unreadable", .device = makedev(249, 0), .error = EISDIR, .driver = ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        char name[64] = "left over";
        EXPECT_EQ(rtc_driver_name_at(sys.path().c_str(), k.device, name, k.size), k.error) << strerror(k.error);
        EXPECT_STREQ(name, k.driver);
    }
}

// An open file that is no character device (the tests' stand-in for
// /dev/rtc) has no driver: nothing under /sys is read.
TEST(DriverNameOfAFile, IsNoDevice) {
    Scratch dir;
    dir.write("rtc", "");
    const int fd = open((dir.path() / "rtc").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char name[64] = "left over";
    EXPECT_EQ(rtc_driver_name(fd, name, sizeof name), ENODEV);
    EXPECT_STREQ(name, "");
    close(fd);
}

// systemd's timers.target.wants under a root of the test's: the edition's
// timer enabled now, by its prefix and ".timer".
TEST(EnabledTimer, IsTheEditionsTimerUnderTheRoot) {
    struct Case {
        const char* name;
        std::vector<std::string> units = {};  // in ROOT/timers.target.wants
        std::size_t size = 128;
        int error = 0;
        const char* timer;
    };
    const Case cases[] = {
        {.name = "no_directory", .error = ENOENT, .timer = ""},
        {.name = "none_enabled", .units = {"tickwise@10.service", "tickwise@.timer", "tickwise-es@5.timer",
                                           "other@10.timer"}, .error = ENOENT, .timer = ""},
        {.name = "one", .units = {"other@10.timer", "tickwise@10.4.timer"}, .timer = "tickwise@10.4.timer"},
        {.name = "cut_to_size", .units = {"tickwise@10.4.timer"}, .size = 12, .timer = "tickwise@10"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Scratch root;
        if (k.name != std::string("no_directory")) std::filesystem::create_directory(root.path() / "timers.target.wants");
        for (const std::string& unit : k.units) root.write("timers.target.wants/" + unit, "");
        char name[128] = "";
        EXPECT_EQ(enabled_timer_at(root.path().c_str(), "tickwise@", name, k.size), k.error);
        if (k.error == 0) {
            EXPECT_STREQ(name, k.timer);
        }
    }
}

}  // namespace
}  // namespace tickwise
