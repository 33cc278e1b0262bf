// The exit path: the crash file and its name, the crash message, the call-log exit records, the table
// file written at an orderly exit and never after a crash, and crashes that happen on the way out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"
#include "core/exit.h"
#include "core/shutdown.h"
#include "core/tablefile.h"
#include "platform/file.h"
#include "tests/support/capture.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

// Runs the exit path with hooks that only record what was asked of them: call-log records, crash
// texts and logouts. The clock stands before the board because members are built in the order of
// their declaration and the board takes the clock.
struct ExitPathTest : ::testing::Test {
    TempDir dir;
    ManualClock clock{LocalTime{2026, 12, 22, 12, 0, 0, 0, 2}};
    CapturedConsole console;
    Board b{clock};
    std::vector<std::pair<int, std::string>> callLog;
    std::vector<uint16_t> crashTexts;
    int logouts = 0;

    void SetUp() override {
        b.console = &console;
        // As a signed byte 0xFF is -1, which is where the -01 in the crash file's name comes from.
        b.cfg.comPort = 0xFF;
        b.cfg.flags = CFG_CALLLOG;
        // The slot counts agree with the sizes of the tables below, one entry each, so the table
        // file written at the exit can be loaded again.
        b.cfg.logSlots = 1;
        b.cfg.roomSlots = 1;
        b.logtab.resize(1);
        b.roomtab.resize(1);
        b.usernames.resize(1);
        // With texts present, a crash goes to the showCrashText hook; a test that wants the fixed
        // message empties them.
        b.texts.assign(148, "text");
        b.hooks.writeCallLog = [this](Board&, LogKind kind, const std::string& text) {
            callLog.emplace_back(static_cast<int>(kind), text);
        };
        b.hooks.showCrashText = [this](Board&, uint16_t code) { crashTexts.push_back(code); };
        b.hooks.logout = [this](Board&, LogoutMode) { ++logouts; };
    }

    int run(const std::function<void()>& body) { return runExitPath(b, body); }
};

TEST_F(ExitPathTest, CrashFileNamesUseThePortAsASignedNumber) {
    // The crash file pads the number with zeros to three places, sign included (-1 gives -01, 1
    // gives 001), while the room check file takes it unpadded.
    EXPECT_EQ(crashFileName(b), "crash.-01");
    EXPECT_EQ(roomCheckFileName(b), "crash-1.foo");
    b.cfg.comPort = 1;
    EXPECT_EQ(crashFileName(b), "crash.001");
    EXPECT_EQ(roomCheckFileName(b), "crash1.foo");
}

TEST_F(ExitPathTest, CrashWritesItsFileAndRecordButNoTableFile) {
    EXPECT_EQ(run([] { crash(0x0300); }), 2);
    // The code is written in hexadecimal without leading zeros, so 0x0300 reads 300.
    EXPECT_EQ(readText("crash.-01"), "300");
    EXPECT_EQ(crashTexts, std::vector<uint16_t>{0x0300});
    // The crash record only: code 2 writes no exit reason of its own.
    EXPECT_EQ(callLog, (std::vector<std::pair<int, std::string>>{{6, "crash"}}));
    // A crash still logs the caller out, though it writes no table file.
    EXPECT_EQ(logouts, 1);
    EXPECT_FALSE(fileExists(kTableFile));
}

// The caller's keys held in the audit file's buffer are in the file once the way out has begun, a
// crash's as an orderly exit's, before the steps that may fail.
TEST_F(ExitPathTest, TheCallersHeldKeysReachTheAuditFileFirst) {
    const std::vector<std::pair<const char*, std::function<void()>>> ends = {
        {"crash", [] { crash(0x0300); }},
        {"exit", [] { shutdown(0); }},
    };
    for (const auto& [what, end] : ends) {
        // Mode "wb" empties the file, so the second pass cannot find the text the first one left.
        b.call.auditFile = openFile("audit.con", "wb", Share::None);
        b.call.auditFile.write("typed\n");
        // This start value tells a logout that never ran from one that ran and found the file
        // empty.
        std::string inFile = "(no logout)";
        // The logout hook serves as the probe: it reads the file from disk while the exit path is
        // still under way, before the close below could flush anything.
        b.hooks.logout = [&](Board&, LogoutMode) { inFile = readText("audit.con"); };
        run(end);
        EXPECT_EQ(inFile, "typed\n") << what;
        // Closed here so that the next pass can open the same name again with Share::None.
        b.call.auditFile.close();
    }
}

TEST_F(ExitPathTest, CrashOfTheCallLogWritesNoCallLogRecord) {
    // 0x0400 is the crash raised by the call log itself, so a record of it would go through the
    // code that has just failed. The crash file still gets the number.
    EXPECT_EQ(run([] { crash(0x0400); }), 2);
    EXPECT_EQ(readText("crash.-01"), "400");
    EXPECT_TRUE(callLog.empty());
}

TEST_F(ExitPathTest, TextResourceCrashPrintsTheFixedMessageInsteadOfText0) {
    // With a 0x07 code the texts themselves are in doubt, so the hook is not called even though
    // the board has texts loaded.
    EXPECT_EQ(run([] { crash(0x0700); }), 2);
    EXPECT_TRUE(crashTexts.empty());
    EXPECT_NE(console.text.find("Crash! Check VLMRTEXT.SYS!\n"), std::string::npos);
    EXPECT_EQ(readText("crash.-01"), "700");
}

TEST_F(ExitPathTest, CrashBeforeTheTextsAreLoadedStillSaysSo) {
    // With no texts loaded the message falls back to the bare number, even for a code that has
    // nothing to do with the texts.
    b.texts.clear();
    EXPECT_EQ(run([] { crash(0x0006); }), 2);
    EXPECT_TRUE(crashTexts.empty());
    EXPECT_NE(console.text.find("Crash 6"), std::string::npos);
    EXPECT_EQ(readText("crash.-01"), "6");
}

TEST_F(ExitPathTest, OrderlyExitWritesReasonAndTableFile) {
    // Codes 1, 3 and 4 have reasons of their own; 0 and 7 stand for the rest, which are logged as
    // External.
    const std::vector<std::pair<int, std::string>> reasons = {
        {1, "time"}, {3, "Sysop"}, {4, "remote sysop"}, {0, "External"}, {7, "External"}};
    for (const auto& [code, reason] : reasons) {
        callLog.clear();
        b.cfg.eventCount = 1;
        // The status bits are set on purpose, to show below that a reload gives EVENT_EXIT alone.
        // The one entry matches eventCount.
        b.eventtab = {{static_cast<uint8_t>(EVENT_EXIT | EVENT_STATUS_BITS), 0x7F, 60}};
        b.logtab.resize(1);
        b.roomtab.resize(1);
        b.usernames.resize(1);
        int c = code;
        EXPECT_EQ(run([c] { shutdown(c); }), code);
        EXPECT_EQ(callLog, (std::vector<std::pair<int, std::string>>{{6, reason}})) << code;
        ASSERT_TRUE(fileExists(kTableFile)) << code;

        // The event's run-time status bits are not carried into the next run.
        Board next(clock);
        // loadTables also reads a 17-byte header from each message base and fails without them.
        writeBytes("vlmrmsg.sys", std::vector<uint8_t>(17));
        writeBytes("vlmrmail.sys", std::vector<uint8_t>(17));
        // Loading with true removes the table file, so the next pass finds one only if its own
        // exit wrote it.
        ASSERT_TRUE(loadTables(next, true).ok()) << code;
        ASSERT_EQ(next.eventtab.size(), 1u);
        EXPECT_EQ(next.eventtab[0].flags, EVENT_EXIT) << code;
    }
    EXPECT_FALSE(fileExists("crash.-01"));
}

TEST_F(ExitPathTest, WithoutTheCallLogNoExitRecord) {
    // Clearing the flags turns off CFG_CALLLOG; the exit code and the table file do not depend on
    // it.
    b.cfg.flags = 0;
    EXPECT_EQ(run([] { shutdown(3); }), 3);
    EXPECT_TRUE(callLog.empty());
    EXPECT_TRUE(fileExists(kTableFile));
}

TEST_F(ExitPathTest, BodyThatReturnsEndsWithTheExitCodeItSet) {
    // A plain return takes the same way out as shutdown(4), with the code read from the board once
    // the body is done.
    EXPECT_EQ(run([this] { b.exitCode = 4; }), 4);
    EXPECT_EQ(callLog, (std::vector<std::pair<int, std::string>>{{6, "remote sysop"}}));
}

TEST_F(ExitPathTest, CrashDuringAnOrderlyExitLeavesNoTableFile) {
    // The call log fails while the exit record is written.
    b.hooks.writeCallLog = [](Board&, LogKind, const std::string&) { crash(0x0400); };
    // The crash replaces the requested code 3 with 2, and the run then counts as crashed: it gets
    // a crash file and no table file.
    EXPECT_EQ(run([] { shutdown(3); }), 2);
    EXPECT_EQ(readText("crash.-01"), "400");
    EXPECT_FALSE(fileExists(kTableFile));
}

TEST_F(ExitPathTest, CrashDuringTheStartWritesItsCrashFileAndNothingElse) {
    ASSERT_TRUE(writeTables(b, false).ok());
    writeBytes("vlmrmsg.sys", std::vector<uint8_t>(17));
    writeBytes("vlmrmail.sys", std::vector<uint8_t>(17));
    const std::vector<uint8_t> table = readBytes(kTableFile);
    int routesSaved = 0;
    b.hooks.saveMailRoutes = [&](Board&) { ++routesSaved; };

    EXPECT_EQ(run([this] {
                  // The load takes the table file from its name, but with this flag set a crash
                  // during the start must bring it back unchanged.
                  b.holdTableFile = true;  // as the board's start loads it
                  ASSERT_TRUE(loadTables(b, true).ok());
                  EXPECT_FALSE(fileExists(kTableFile));
                  crash(0x0706);
              }),
              2);
    EXPECT_EQ(readText("crash.-01"), "706");
    // No records although CFG_CALLLOG is set: a start that failed had no session to close.
    EXPECT_TRUE(callLog.empty());
    EXPECT_EQ(routesSaved, 0);
    EXPECT_EQ(readBytes(kTableFile), table);
}

TEST_F(ExitPathTest, ProgramExitEndsAtOnce) {
    // ProgramExit gives its code straight back and skips logout, call log and table file, unlike
    // shutdown(0), which goes through them.
    EXPECT_EQ(run([] { throw ProgramExit{0}; }), 0);
    EXPECT_EQ(logouts, 0);
    EXPECT_TRUE(callLog.empty());
    EXPECT_FALSE(fileExists(kTableFile));
}

}  // namespace

}  // namespace vlmr
