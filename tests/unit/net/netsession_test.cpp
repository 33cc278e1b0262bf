// One network session on a board made by the configuration tool, with a small shell script standing in
// for the network program: what it is given, and what a failure leaves (the board goes on).
#include "net/netsession.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "calllog/calllogdisplay.h"
#include "tests/support/capture.h"
#include "tests/unit/net/netboard.h"

namespace vlmr {

namespace {

struct SessionBoard : NetBoard {
    // The board is up: its table file exists only while it is down.
    SessionBoard() {
        b.console = &console;
        unlink("vlmrtabl.sys");
    }
    ~SessionBoard() { unsetenv(kNetProgramVariable); }

    // The stand-in program: a shell script with `body`, run in place of the network program.
    void program(const std::string& body) {
        std::string path = dir.path() + "/standin.sh";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0700);
        setenv(kNetProgramVariable, path.c_str(), 1);
    }

    std::vector<std::string> callLog() {
        std::vector<std::string> lines;
        showCallLogRecords(b, true, true, [&](const std::string& l) {
            lines.push_back(l);
            return true;
        });
        return lines;
    }

    bool tableFileThere() {
        struct stat st {};
        return stat("vlmrtabl.sys", &st) == 0;
    }

    CapturedConsole console;
};

bool anyHolds(const std::vector<std::string>& lines, const std::string& what) {
    for (const auto& l : lines)
        if (l.find(what) != std::string::npos) return true;
    return false;
}

// Each failure is told on the console and in the call log; the board's files are open again and the
// tables are its own, so it goes on answering calls.
TEST(NetSession, FailuresAreToldAndTheBoardGoesOn) {
    struct Case {
        const char* name;
        const char* body;  // null: no program at all
        NetSessionResult result;
        const char* console;
        const char* log;
    };
    const Case cases[] = {
        {"exit code 5", "exit 5", NetSessionResult::Failed, "ended with exit code 5", "vorozu exit 5"},
        {"killed by a signal", "kill -9 $$", NetSessionResult::Failed, "ended with exit code 137", "vorozu exit 137"},
        {"a program that does not start", nullptr, NetSessionResult::NotStarted, "does not start (error 2)",
         "vorozu not started"},
        {"exit code 0", "exit 0", NetSessionResult::Done, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionBoard sb;
        sb.b.call.online = false;
        if (c.body)
            sb.program(c.body);
        else
            setenv(kNetProgramVariable, (sb.dir.path() + "/not-there").c_str(), 1);
        EXPECT_EQ(startNetProgram(sb.b, 4, 0, NET_SESSION_NUMBER), c.result);
        std::vector<std::string> log = sb.callLog();
        if (*c.console) {
            EXPECT_NE(sb.console.text.find("Network session 4: "), std::string::npos) << sb.console.text;
            EXPECT_NE(sb.console.text.find(c.console), std::string::npos) << sb.console.text;
            EXPECT_TRUE(anyHolds(log, c.log));
            EXPECT_TRUE(anyHolds(log, "VLN out"));
        } else {
            EXPECT_EQ(sb.console.text.find("Network session"), std::string::npos) << sb.console.text;
            EXPECT_FALSE(anyHolds(log, "VLN"));
        }
        EXPECT_TRUE(static_cast<bool>(sb.b.msgFile));
        EXPECT_FALSE(sb.tableFileThere());
    }
}

TEST(NetSession, TheProgramGetsTheSessionWordAndTheTablesOnDisk) {
    SessionBoard sb;
    sb.b.call.online = false;
    sb.program("echo \"$#:$1\" > args.txt; test -f vlmrtabl.sys && echo tables >> args.txt");
    EXPECT_EQ(startNetProgram(sb.b, 12, 0, NET_SESSION_NUMBER), NetSessionResult::Done);
    std::ifstream in("args.txt");
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "1:12");
    EXPECT_EQ(second, "tables");
}

// The program may change the tables, so it is not started when they cannot be saved first.
TEST(NetSession, NotStartedWhenTheTablesCannotBeSaved) {
    SessionBoard sb;
    sb.b.call.online = false;
    sb.program("touch ran.txt");
    ASSERT_EQ(mkdir("vlmrtabl.sys", 0700), 0);  // something else in the table file's place
    EXPECT_EQ(startNetProgram(sb.b, 0, 0, NET_SESSION_NUMBER), NetSessionResult::NotStarted);
    rmdir("vlmrtabl.sys");
    EXPECT_NE(sb.console.text.find("Network session 0: not run, the tables could not be saved"), std::string::npos)
        << sb.console.text;
    EXPECT_TRUE(anyHolds(sb.callLog(), "vorozu not run"));
    struct stat st {};
    EXPECT_NE(stat("ran.txt", &st), 0);
    EXPECT_TRUE(static_cast<bool>(sb.b.msgFile));
}

// A network type the board has no program for is skipped before anything is written or started.
TEST(NetSession, AWrongNetworkTypeIsSkippedWithAMessage) {
    SessionBoard sb;
    sb.b.call.online = false;
    sb.program("touch ran.txt");
    EXPECT_EQ(startNetProgram(sb.b, 3, 0x20, NET_SESSION_NUMBER), NetSessionResult::WrongType);
    EXPECT_NE(sb.console.text.find("Network type 32 has no network program: session skipped"), std::string::npos)
        << sb.console.text;
    struct stat st {};
    EXPECT_NE(stat("ran.txt", &st), 0);
    EXPECT_FALSE(sb.tableFileThere());
    EXPECT_TRUE(static_cast<bool>(sb.b.msgFile));
}

}  // namespace

}  // namespace vlmr
