// The call-log viewer, run as the real program in a board directory.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <string>
#include <vector>

#include "calllog/calllog.h"
#include "core/board.h"
#include "core/tablefile.h"
#include "formats/calllogrecord.h"
#include "msgs/msgring.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

// The code stays -1 when the program could not be started or did not exit by itself, for instance
// when a signal ended it.
struct ViewerRun {
    std::string out;
    int code = -1;
};

// Runs the viewer through the shell in the current directory, which is the test's board. Its input
// is /dev/null, so it cannot wait for a key, and its error output is joined to the normal output,
// so the tests can compare both as one text.
ViewerRun quarrow() {
    std::string cmd = binaryDir() + "/tools/quarrow/quarrow </dev/null 2>&1";
    ViewerRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // The loop above reads until the program closes its output. Only then is the pipe closed,
    // which waits for the program to end and gives its status.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct QuarrowTest : ::testing::Test {
    TempDir dir;

    // A board directory with a call log of `size` records.
    void makeBoard(uint16_t size) {
        // One log slot and one room slot are enough here. What matters to the viewer is
        // callLogSize, which writeTables puts into the table file.
        Board b;
        b.cfg.callLogSize = size;
        b.cfg.flags = CFG_CALLLOG;
        b.cfg.logSlots = 1;
        b.cfg.roomSlots = 1;
        b.logtab.resize(1);
        b.roomtab.resize(1);
        b.usernames.resize(1);
        ASSERT_TRUE(writeTables(b, false).ok());
        ASSERT_TRUE(createEmptyRing("vlmrmsg.sys", 80).ok());
        ASSERT_TRUE(createEmptyRing("vlmrmail.sys", 80).ok());
        ASSERT_TRUE(createCallLog(kCallLogFile, size).ok());
    }

    // Changes only the bytes in memory, so the caller must write them back and set the next slot
    // himself. The vector has to reach to the end of the slot, because the copy does not make it
    // longer.
    static void putRecord(std::vector<uint8_t>& f, uint32_t slot, uint8_t code, const char* text, uint16_t speed) {
        CallLogRecord r;
        r.code = code;
        r.year = 126;
        r.month = 12;
        r.day = 24;
        r.hour = 23;
        r.minute = 59;
        r.speed = speed;
        r.text = text;
        auto bytes = r.encode();
        std::copy(bytes.begin(), bytes.end(), f.begin() + callLogSlotOffset(slot));
    }
};

// A new log has code 0 in all its slots, and such a record gives no line.
TEST_F(QuarrowTest, NeverWrittenLogShowsOnlyTheBanner) {
    makeBoard(5);
    ViewerRun r = quarrow();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Quarrow version 1.01(3).\nFor 5 entries\n");
    EXPECT_TRUE(fileExists(kTableFile));  // the viewer leaves the table file in place
}

// The viewer starts at the next slot and goes round once: 3, 4, 0, 1, 2. That is the opposite of
// the board's own display, which begins with the newest.
TEST_F(QuarrowTest, WrappedLogIsShownOldestFirst) {
    makeBoard(5);
    std::vector<uint8_t> f = readBytes(kCallLogFile);
    f[0] = 3;  // nextSlot: slot 3 holds the oldest record
    putRecord(f, 3, 20, "slot3", 0);
    putRecord(f, 4, 1, "Bob", 13);
    putRecord(f, 0, 24, "ignored", 0);
    putRecord(f, 1, 0, "never", 0);  // code 0: nothing shown
    putRecord(f, 2, 6, "Sysop", 3);
    writeBytes(kCallLogFile, f);
    ViewerRun r = quarrow();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "Quarrow version 1.01(3).\nFor 5 entries\n"
              "               slot3 Open    24-Dec-26 23:59.\n"
              "                 Bob login   24-Dec-26 23:59 at 1300.\n"
              "               Net call done 24-Dec-26 23:59.\n"
              "               Sysop login   24-Dec-26 23:59 at 2400 (foo).\n");
}

// Exit code 1 stands for a log that breaks off while it is read, and 2 for a file that cannot be
// used from the start. Lines already shown before the break stay in the output.
TEST_F(QuarrowTest, FailuresEndWithTheirMessagesAndCodes) {
    makeBoard(5);
    std::vector<uint8_t> f = readBytes(kCallLogFile);
    // This leaves the header, three whole records and 10 bytes of the fourth. Slot 0 is shown,
    // slots 1 and 2 are empty, and reading slot 3 fails.
    f.resize(callLogSlotOffset(3) + 10);  // shorter than 5 records
    putRecord(f, 0, 1, "Ann", 0);
    writeBytes(kCallLogFile, f);
    ViewerRun r = quarrow();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "Quarrow version 1.01(3).\nFor 5 entries\n"
              "                 Ann login   24-Dec-26 23:59 on console.\n"
              "Error reading calllog.sys\n");

    std::remove(kCallLogFile);
    r = quarrow();
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "Quarrow version 1.01(3).\nFor 5 entries\nCan't open calllog.sys\n");

    // The call log is still missing here, but the complaint must now be about the table file.
    writeBytes(kTableFile, std::vector<uint8_t>(40, 0));  // a table file that is there but damaged
    r = quarrow();
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("old table"), std::string::npos) << r.out;
}

// While the board runs there is no table file: the call log's length gives the number of records.
TEST_F(QuarrowTest, WhileTheBoardRunsTheSizeComesFromTheFile) {
    // The file has 146 bytes, and (146 - 6) / 28 gives the 5 entries of the banner.
    makeBoard(5);
    std::vector<uint8_t> f = readBytes(kCallLogFile);
    putRecord(f, 0, 1, "Ann", 0);
    putRecord(f, 4, 1, "Eve", 0);
    writeBytes(kCallLogFile, f);
    std::remove(kTableFile);
    ViewerRun r = quarrow();
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out,
              "Quarrow version 1.01(3).\nFor 5 entries\n"
              "                 Ann login   24-Dec-26 23:59 on console.\n"
              "                 Eve login   24-Dec-26 23:59 on console.\n");
}

}  // namespace

}  // namespace vlmr
