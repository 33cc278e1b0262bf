// Opening files: the sharing modes (a file denied for writing is refused to writers, also between two
// opens of one process), the retries against a file another process holds, and the small path helpers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>

#include "core/board.h"
#include "core/exit.h"
#include "core/exitsignal.h"
#include "core/fileopen.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

// A child process that opens `name` denying writes, tells the parent, then holds it for `holdMs`.
pid_t holdDenyingWrites(const std::string& name, int holdMs) {
    // The child reports over this pipe, so the parent goes on only when the file is really held,
    // with no guess at how long the child needs.
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        File f = openFile(name, "rb", Share::DenyWrite);
        // A failed open is reported too, and the caller then gets -1 instead of a holder that
        // holds nothing.
        char c = f ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1) _exit(2);
        // The file stays open during the sleep, and the end of the process releases it. _exit also
        // keeps the child from running the test program's own cleanup.
        usleep(static_cast<useconds_t>(holdMs) * 1000);
        _exit(0);
    }
    // Without this close the read below would hang if the child died early, since the parent's own
    // write end would keep the pipe open.
    close(ready[1]);
    char c = 0;
    if (read(ready[0], &c, 1) != 1 || c != 'y') pid = -1;
    close(ready[0]);
    return pid;
}

}  // namespace

TEST(Sharing, DenyWriteRefusesWritersButNotReaders) {
    TempDir dir;
    writeBytes("data.sys", {1, 2, 3});
    // The files opened inside the checks below are temporaries, closed again at once, so only this
    // one stands in the way of the writers.
    File holder = openFile("data.sys", "rb", Share::DenyWrite);
    ASSERT_TRUE(holder);
    EXPECT_TRUE(openFile("data.sys", "rb", Share::DenyNone)) << "reading is allowed";
    EXPECT_FALSE(openFile("data.sys", "r+b", Share::DenyNone)) << "writing is denied";
    // errno is read before anything else can change it. safeOpen relies on this value to tell a
    // held file from one that will not open however long it waits.
    EXPECT_EQ(errno, EAGAIN) << "held by another open: the one reason worth trying again";
    // A plain "wb" empties a file as it opens it, so the refusal has to come before the
    // truncation.
    EXPECT_FALSE(openFile("data.sys", "wb", Share::DenyNone));
    EXPECT_EQ(readBytes("data.sys"), (std::vector<uint8_t>{1, 2, 3})) << "a refused \"wb\" truncates nothing";
    holder.close();
    EXPECT_TRUE(openFile("data.sys", "r+b", Share::DenyNone));

    File writer = openFile("data.sys", "r+b", Share::DenyNone);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(openFile("data.sys", "r+b", Share::DenyNone)) << "two deny-none writers share the file";
    // The conflict works in either order: the open writer keeps out a later open that would deny
    // writing.
    EXPECT_FALSE(openFile("data.sys", "rb", Share::DenyWrite)) << "cannot deny writing to a file being written";
}

TEST(SafeOpen, MissingFileFailsAtOnce) {
    TempDir dir;
    ManualClock clock(LocalTime{2026, 1, 1, 10, 0, 0, 0, 4});
    EXPECT_FALSE(safeOpen(clock, "nothere.sys", "rb", Share::DenyNone));
    EXPECT_EQ(clock.now().second, 0) << "no retry for a missing file";
}

TEST(SafeOpen, GivesUpAfterFifteenAttemptsASecondApart) {
    TempDir dir;
    writeBytes("held.sys", {0});
    // The hold lasts 60 seconds of real time, while safeOpen waits on the manual clock, so all the
    // attempts are over long before the file is let go.
    pid_t pid = holdDenyingWrites("held.sys", 60'000);
    ASSERT_GT(pid, 0);
    ManualClock clock(LocalTime{2026, 1, 1, 10, 0, 0, 0, 4});
    EXPECT_FALSE(safeOpen(clock, "held.sys", "r+b", Share::DenyNone));
    // There is no wait after the last attempt, hence 14 seconds and not 15.
    EXPECT_EQ(clock.now().minute * 60 + clock.now().second, 14) << "15 attempts, 14 waits of a second";
    // Killed so that the test need not sit out the 60 seconds; waitpid then clears away the ended
    // process.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// What no wait can mend fails at once, with errno saying why; only another holder is waited for.
TEST(SafeOpen, LastingReasonsFailAtOnce) {
    TempDir dir;
    writeBytes("plain.sys", {0});
    ASSERT_EQ(mkdir("adir.sys", 0700), 0);
    struct Case {
        const char* name;
        const char* mode;
        int err;
    };
    // One case for each lasting reason: no such name, a directory opened for writing, and a plain
    // file used as a directory.
    const Case cases[] = {
        {"nothere.sys", "rb", ENOENT},
        {"adir.sys", "r+b", EISDIR},
        {"plain.sys/inside", "rb", ENOTDIR},
    };
    for (const Case& c : cases) {
        // A fresh clock for each case, so a wait in one cannot show up in the next.
        ManualClock clock(LocalTime{2026, 1, 1, 10, 0, 0, 0, 4});
        EXPECT_FALSE(safeOpen(clock, c.name, c.mode, Share::DenyNone)) << c.name;
        EXPECT_EQ(errno, c.err) << c.name;
        EXPECT_EQ(clock.now().second, 0) << c.name << ": no retry";
    }
    // A file its owner may not read, opened by another user (root reads everything).
    ASSERT_EQ(chmod("plain.sys", 0), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Permission bits do not stop root, so the child gives up its rights first. That cannot be
        // undone, which is why it happens in a child; code 3 marks a failed change of user.
        if (getuid() == 0 && setuid(65534) != 0) _exit(3);
        ManualClock clock(LocalTime{2026, 1, 1, 10, 0, 0, 0, 4});
        bool refused = !safeOpen(clock, "plain.sys", "rb", Share::DenyNone) && errno == EACCES;
        // Code 0 needs both the EACCES refusal and a clock that has not moved.
        _exit(refused && clock.now().second == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no permission: no retry";
}

// An ending signal while another process holds the file ends the wait: the orderly exit.
TEST(SafeOpen, AnEndingSignalCutsTheWaitShort) {
    TempDir dir;
    writeBytes("held.sys", {0});
    // The holder is forked before the handlers are installed, so it does not share them.
    pid_t holder = holdDenyingWrites("held.sys", 60'000);
    ASSERT_GT(holder, 0);
    Board b;
    installExitSignals(b);
    // raise returns only after the handler has run, so the signal is already pending when safeOpen
    // starts.
    ASSERT_EQ(raise(SIGTERM), 0);
    ManualClock clock(LocalTime{2026, 1, 1, 10, 0, 0, 0, 4});
    // Stays -1 if safeOpen returns normally, which fails the check below.
    int code = -1;
    try {
        safeOpen(clock, "held.sys", "r+b", Share::DenyNone);
    } catch (const ShutdownRequest& e) { code = e.code; }
    EXPECT_EQ(code, kSignalExitCode);
    EXPECT_LE(clock.now().second, 1) << "it stopped at the first wait";
    // The pending signal belongs to the whole process and would otherwise end a later test's wait.
    clearExitSignal(b);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

TEST(SafeOpen, SucceedsOnceTheOtherProcessLetsGo) {
    TempDir dir;
    writeBytes("held.sys", {0});
    pid_t pid = holdDenyingWrites("held.sys", 1500);
    ASSERT_GT(pid, 0);
    auto start = std::chrono::steady_clock::now();
    // The real clock is needed here, as the other process lets go after 1.5 seconds of real time.
    // The first attempt meets the held file, and a later one gets it.
    File f = safeOpen(systemClock(), "held.sys", "r+b", Share::DenyNone);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(f);
    // One wait lasts a second; 900 ms leaves room for timing slack and still rules out success at
    // the first attempt.
    EXPECT_GE(waited, std::chrono::milliseconds(900)) << "it had to retry";
    waitpid(pid, nullptr, 0);
}

TEST(OpenSysFile, MissingDataFileStopsTheBoardWithCodeTwo) {
    TempDir dir;
    Board b;
    struct : Console {
        std::string text;
        void write(std::string_view t) override { text += t; }
    } console;
    b.console = &console;
    // The message goes to the console first, then the stop is thrown as a ShutdownRequest, so it
    // takes the orderly way out.
    try {
        openSysFile(b, "vlmrroom.sys");
        FAIL() << "no stop";
    } catch (const ShutdownRequest& s) { EXPECT_EQ(s.code, 2); }
    EXPECT_EQ(console.text, "No file vlmrroom.sys\n");
}

TEST(Paths, MakePathAndPlainFiles) {
    // An empty directory adds no slash, which would turn the name into one at the root; a
    // directory that already ends in a slash gets no second one.
    EXPECT_EQ(makePath("", "a.hlp"), "a.hlp");
    EXPECT_EQ(makePath("help", "a.hlp"), "help/a.hlp");
    EXPECT_EQ(makePath("help/", "a.hlp"), "help/a.hlp");
    TempDir dir;
    writeBytes("VLMRDOOR.SYS", {1});
    EXPECT_TRUE(isPlainFile("VLMRDOOR.SYS"));
    EXPECT_FALSE(isPlainFile("."));
    EXPECT_FALSE(isPlainFile("none"));
    EXPECT_EQ(resolveName("vlmrdoor.sys"), "VLMRDOOR.SYS") << "fixed names are found without regard to case";
    // openFile looks the name up the same way, so callers need not resolve it first.
    EXPECT_TRUE(openFile("vlmrdoor.sys", "rb", Share::None));
}

}  // namespace vlmr
