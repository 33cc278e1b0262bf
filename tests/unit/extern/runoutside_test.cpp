// The runner of outside programs on a board with a caller on a real line.
#include "extern/runoutside.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include "core/board.h"
#include "core/datafiles.h"
#include "core/fileopen.h"
#include "core/tablefile.h"
#include "tests/support/boarddir.h"
#include "tests/support/callerboard.h"
#include "tests/support/capture.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

// A board directory made by the configuration tool, so that the data files close and open again.
struct RunnerBoard : CallerBoard {
    RunnerBoard() { EXPECT_EQ(makeBoard(), 0); }
};

size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(RunOutside, AProgramThatDoesNotExistGivesOneRunErrorLine) {
    RunnerBoard cb;
    std::string shown =
        cb.line.receivedDuring([&] { EXPECT_LT(runOutside(cb.b, "", "no-such-program-here", "a b", 0), 0); });
    EXPECT_EQ(count(shown, "run err"), 1u) << shown;
    EXPECT_NE(shown.find("run err 2 for no-such-program-here a b"), std::string::npos) << shown;
}

TEST(RunOutside, RunsInItsDirectoryAndTheBoardStaysInItsOwn) {
    RunnerBoard cb;
    mkdir("door", 0700);
    std::string before = cb.dir.path();
    EXPECT_EQ(runOutside(cb.b, "door", "/bin/sh", "-c \"pwd > where.txt; exit 3\"", 0), 3);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), before);
    EXPECT_NE(readText("door/where.txt").find("/door"), std::string::npos);
}

// The caller's line is the program's standard input and output; nothing else of the board is open in
// it (the board's own files and sockets are closed on exec).
TEST(RunOutside, TheRedirectedProgramHasTheCallersLineAndNothingElse) {
    RunnerBoard cb;
    int boardFile = open("secret.dat", O_CREAT | O_RDWR, 0600);  // a descriptor without close-on-exec
    ASSERT_GE(boardFile, 0);
    std::string shown = cb.line.receivedDuring([&] {
        cb.line.send("hello\n");
        EXPECT_EQ(runOutside(cb.b, "", kComspec, "/c read x; echo \"got $x\"; echo fds=$(ls /proc/self/fd | wc -l)",
                             RUN_REDIRECT),
                  0);
    });
    close(boardFile);
    EXPECT_NE(shown.find("got hello"), std::string::npos) << shown;
    // 0, 1, 2 and the directory ls reads
    EXPECT_NE(shown.find("fds=4"), std::string::npos) << shown;
}

// A program that may change the data files runs only with the tables saved: when they cannot be written
// it is not started, the caller is told, and the board goes on with its files open and its tables whole;
// once they can be written again the program runs and the tables are read back.
TEST(RunOutside, AProgramIsNotRunWhenTheTablesCannotBeSaved) {
    struct Case {
        const char* name;
        std::function<void()> breakIt, mendIt;
    } cases[] = {
        {"a full disk",
         [] {
             std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
             rlimit small{512, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [] {
             rlimit none{RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &none);
             std::signal(SIGXFSZ, SIG_DFL);
         }},
        {"something else in the table file's place", [] { mkdir(kTableFile, 0700); }, [] { rmdir(kTableFile); }},
    };
    for (const Case& c : cases) {
        RunnerBoard cb;
        ASSERT_TRUE(loadTables(cb.b, true).ok());
        openDataFiles(cb.b);
        const std::vector<std::string> names = cb.b.usernames;
        int result = 0;
        c.breakIt();
        std::string shown = cb.line.receivedDuring(
            [&] { result = runOutside(cb.b, "", kComspec, "/c echo ran > ran.txt", RUN_SAVE_TABLES); });
        c.mendIt();
        EXPECT_EQ(result, kNotRun) << c.name;
        EXPECT_FALSE(fileExists("ran.txt")) << c.name;
        EXPECT_NE(shown.find("Not run: the tables cannot be saved first"), std::string::npos) << c.name << shown;
        EXPECT_TRUE(cb.b.logFile && cb.b.roomFile && cb.b.msgFile) << c.name << ": the data files are open";
        EXPECT_EQ(cb.b.usernames, names) << c.name;

        EXPECT_EQ(runOutside(cb.b, "", kComspec, "/c echo ran > ran.txt", RUN_SAVE_TABLES), 0) << c.name;
        EXPECT_TRUE(fileExists("ran.txt")) << c.name;
        EXPECT_FALSE(fileExists(kTableFile)) << c.name << ": read back, the table file is gone while the board runs";
        EXPECT_TRUE(cb.b.logFile) << c.name;
        EXPECT_EQ(cb.b.usernames, names) << c.name;
    }
}

// What an expansion code brings in stays inside its argument: a caller's name with blanks, quotes,
// dashes or codes of its own is one argument as it stands, never more words, options or codes.
TEST(RunOutside, ACallersNameIsOneArgumentAsItStands) {
    struct Case {
        std::string name, arguments, argv;
    } cases[] = {
        {"Ann Admin", "@n", R"(["Ann Admin"])"},
        {"Ann -x", "--user=@n tail", R"(["--user=Ann -x", "tail"])"},
        {R"(Bo "B" ~HOME~ @n)", "@n", R"(["Bo \"B\" ~HOME~ @n"])"},
        {"", "a @n b", R"(["a", "", "b"])"},
        {"Cy", "\"one @n\" ~~x", R"(["one Cy", "~x"])"},
    };
    for (const Case& c : cases) {
        RunnerBoard cb;
        cb.b.call.curUser.userName = c.name;
        std::remove("argv.json");
        EXPECT_EQ(runOutside(
                      cb.b, "", "python3",
                      "-c \"import sys,json;open('argv.json','w').write(json.dumps(sys.argv[1:]))\" " + c.arguments, 0),
                  0)
            << c.name;
        EXPECT_EQ(readText("argv.json"), c.argv) << c.name;
    }
}

TEST(RunOutside, OverlongTextsCrash) {
    RunnerBoard cb;
    std::string longText(129, 'a');
    EXPECT_EQ(crashCode([&] { runOutside(cb.b, longText, "x", "", 0); }), CRASH_RUN_TEXT_TOO_LONG);
    EXPECT_EQ(crashCode([&] { runOutside(cb.b, "", std::string(126, 'p'), "", 0); }), CRASH_RUN_PROGRAM_TOO_LONG);
    cb.b.cfg.redirectorKind = 2;
    EXPECT_EQ(crashCode([&] { runOutside(cb.b, "", "x", "", RUN_REDIRECT); }), CRASH_REDIRECTOR_KIND);
}

}  // namespace

}  // namespace vlmr
