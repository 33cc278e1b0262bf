// The call log: its header and record byte for byte, every kind written, the ring's wrap and the
// display orders, two processes writing at once, and broken files reported with nothing overwritten.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include "calllog/calllog.h"
#include "calllog/calllogdisplay.h"
#include "formats/calllogrecord.h"

#include "core/board.h"
#include "core/dates.h"
#include "core/exit.h"
#include "formats/userrecord.h"
#include "tests/support/capture.h"
#include "tests/support/pairline.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

// The board is built on a manual clock, so a record written by a test carries 7 March 2026, 14:05
// until that test moves the clock. Members are built in the order they are declared, so clock has
// to stay above b, whose constructor takes it.
struct CallLogTest : ::testing::Test {
    TempDir dir;
    ManualClock clock{LocalTime{2026, 3, 7, 14, 5, 33, 0, 6}};
    CapturedConsole console;
    Board b{clock};

    CallLogTest() { b.console = &console; }

    // Makes an empty log and opens it with a configuration that agrees with its size. An ASSERT
    // that fails in a helper leaves only the helper, so the calling test runs on.
    void useLog(uint16_t size) {
        ASSERT_TRUE(createCallLog(kCallLogFile, size).ok());
        openLog(size);
    }
    // The size goes into the configuration alone and is not compared with the file here, which
    // lets a test pair a file of 4 records with a board that expects 5. The file is opened with
    // Share::DenyNone because the tests read it by name while the board holds it.
    void openLog(uint16_t size) {
        b.cfg.flags |= CFG_CALLLOG;
        b.cfg.callLogSize = size;
        b.callLogFile = openFile(kCallLogFile, "r+b", Share::DenyNone);
        ASSERT_TRUE(b.callLogFile);
    }
    // The flags are assigned, not added to, so a sysop flag from an earlier call is gone after
    // logging in with sysop false.
    void logIn(const std::string& name, bool sysop) {
        b.call.loggedIn = true;
        b.call.curUser.userName = name;
        b.call.curUser.userFlags = USER_INUSE | (sysop ? USER_SYSOP : 0);
    }
    // Reads through the board's own open file. A failed read marks the test as failed but still
    // returns a record, so the checks that follow may report further errors.
    CallLogRecord slot(uint32_t i) {
        CallLogRecord r;
        EXPECT_TRUE(readCallLogRecord(b.callLogFile, i, r));
        return r;
    }
    // Puts the two bytes together by hand, low byte first, instead of using CallLogHeader, so an
    // encoder and decoder that were wrong in the same way would still be noticed.
    uint16_t nextSlot() {
        std::vector<uint8_t> f = readBytes(kCallLogFile);
        return static_cast<uint16_t>(f[0] | (f[1] << 8));
    }
};

// The two header fields use opposite byte orders: 03 01 is read low byte first and gives 3 + 256 =
// 259, while 00 00 01 02 is read high byte first and gives 256 + 2 = 258. Encoding the decoded
// values must give back the same bytes.
TEST(CallLogLayout, HeaderAndRecordBytes) {
    std::vector<uint8_t> header = {0x03, 0x01, 0x00, 0x00, 0x01, 0x02};
    CallLogHeader h = CallLogHeader::decode(std::span<const uint8_t, 6>(header.data(), 6));
    EXPECT_EQ(h.nextSlot, 259);
    EXPECT_EQ(h.callerNumber, 258u);  // most significant byte first
    auto again = h.encode();
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), header);

    // The year counts from 1900, so 126 is 2026, and the speed is stored low byte first, so 18 00
    // is 24. The text starts at byte 8 and ends at its NUL. The letters after the NUL and the 0x77
    // in the last of the 28 bytes are leftovers that decoding must not show but encoding must
    // return.
    std::vector<uint8_t> rec = {1, 126, 3, 7, 14, 5, 0x18, 0x00, 'B', 'o', 'b', 0, 'o', 'l', 'd'};
    rec.resize(28, 0);
    rec[27] = 0x77;
    CallLogRecord r = CallLogRecord::decode(std::span<const uint8_t, 28>(rec.data(), 28));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.year, 126);
    EXPECT_EQ(r.month, 3);
    EXPECT_EQ(r.day, 7);
    EXPECT_EQ(r.hour, 14);
    EXPECT_EQ(r.minute, 5);
    EXPECT_EQ(r.speed, 24);
    EXPECT_EQ(r.text, "Bob");
    auto out = r.encode();
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), rec);  // bytes behind the NUL kept
}

// Writes one record for each row of the table and reads it back from the next slot. The log is
// never full here, so the running index is both the slot of the record and, once raised, the
// expected next slot.
TEST_F(CallLogTest, EveryKindWritesItsCodeAndText) {
    struct Case {
        int kind;
        bool sysop;
        // The text passed to writeCallLog. An "x" stands where the kind must not use it: the
        // record then holds the caller's name, as for kind 2, or nothing, as for kind 5.
        const char* given;
        uint8_t code;
        const char* text;
    };
    // For some kinds the sysop flag changes the code: kind 1 gives 1 or 6, and kind 10 gives 14 or
    // 17. Kind 3 gives 3 for both. The codes do not follow the order of the kinds either, since
    // kind 15 is 24 and kind 16 is 23.
    const Case cases[] = {
        {0, false, "2400", 5, ""},        {1, false, "Bob", 1, "Bob"},      {1, true, "Bob", 6, "Bob"},
        {2, false, "x", 2, "Bob"},        {2, true, "x", 7, "Bob"},         {3, false, "x", 3, "Bob"},
        {3, true, "x", 3, "Bob"},         {4, false, "x", 4, "Bob"},        {4, true, "x", 8, "Bob"},
        {5, false, "x", 9, ""},           {6, true, "Sysop", 10, "Sysop"},  {7, false, "x", 11, "Bob"},
        {8, false, "New", 12, "New"},     {9, false, "Typed", 13, "Typed"}, {10, false, "a.zip", 14, "a.zip"},
        {10, true, "a.zip", 17, "a.zip"}, {11, false, "b", 15, "b"},        {11, true, "b", 18, "b"},
        {12, false, "c", 16, "c"},        {12, true, "c", 19, "c"},         {13, false, "Game", 20, "Game"},
        {13, true, "Game", 21, "Game"},   {14, false, "in", 22, "in"},      {15, false, "x", 24, ""},
        {16, false, "out", 23, "out"},    {17, false, "x", 25, ""},         {18, false, "555-1234", 26, "555-1234"},
    };
    // The 27 rows and the extra record at the end need 28 slots, so 40 leave the ring unwrapped.
    useLog(40);
    uint32_t i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.sysop ? " sysop" : ""));
        logIn("Bob", c.sysop);
        writeCallLog(b, c.kind, c.given);
        CallLogRecord r = slot(i++);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.year, 126);
        EXPECT_EQ(r.month, 3);
        EXPECT_EQ(r.day, 7);
        EXPECT_EQ(r.hour, 14);
        EXPECT_EQ(r.minute, 5);
        // An empty text must leave all 20 text bytes zero, not just the first. The comparison of
        // r.text would stop at the NUL and miss leftovers behind it.
        if (c.text[0] == 0) {
            for (size_t k = 8; k < 28; ++k) EXPECT_EQ(r.raw[k], 0);
        }
        // The index was raised when the slot was read, so it now names the slot after the record
        // just written.
        EXPECT_EQ(nextSlot(), i);
    }
    // Hung without a caller logged in has an empty name.
    b.call.loggedIn = false;
    // curUser still holds Bob at this point, so the empty text shows that loggedIn decides whether
    // the name is used.
    writeCallLog(b, LogKind::Hung);
    EXPECT_EQ(slot(i).text, "");
}

// The carrier text is read as a number into callSpeed10, and the records of the call store a tenth
// of it, so 2400 becomes 240. Hanging up clears the board's value only after its own record has
// been made, which is why slot 2 still has the speed while callSpeed10 is already 0.
TEST_F(CallLogTest, CarrierSetsTheSpeedAndHangUpClearsIt) {
    useLog(5);
    writeCallLog(b, LogKind::Carrier, "2400");
    EXPECT_EQ(b.callSpeed10, 2400);
    EXPECT_EQ(slot(0).speed, 240);
    logIn("Ann", false);
    writeCallLog(b, LogKind::Login, "Ann");
    EXPECT_EQ(slot(1).speed, 240);
    writeCallLog(b, LogKind::Hung);
    EXPECT_EQ(slot(2).speed, 240);
    EXPECT_EQ(b.callSpeed10, 0);
    writeCallLog(b, LogKind::Carrier, "");  // the console: no speed
    EXPECT_EQ(slot(3).speed, 0);
}

// With the log switched off, the first call still sets the board's start and last-event fields and
// makes no file. The start time keeps its seconds, 14:05:33, while the last event is cut to the
// minute, and lastCheckMinute is the minute of the day: 14 * 60 + 5 = 845.
TEST_F(CallLogTest, FirstRecordNotesWhenTheBoardCameUpEvenWhenNotKept) {
    b.cfg.flags = 0;
    writeCallLog(b, LogKind::BroughtUp);
    EXPECT_TRUE(b.callLogStarted);
    EXPECT_EQ(b.broughtUpDay, packDate(126, 3, 7));
    EXPECT_EQ(b.lastEventDay, b.broughtUpDay);
    EXPECT_EQ(b.broughtUpTime, packTime(14, 5, 33));
    EXPECT_EQ(b.lastEventTime, packTime(14, 5, 0));
    EXPECT_EQ(b.lastCheckMinute, 14 * 60 + 5);
    EXPECT_FALSE(fileExists(kCallLogFile));
    // Two minutes pass, so a second call that set the start again would give 14:07:33.
    clock.advanceMs(120000);
    writeCallLog(b, LogKind::BroughtUp);
    EXPECT_EQ(b.broughtUpTime, packTime(14, 5, 33));  // only the first
}

// A full ring of five shows four records, because the slot written next holds the oldest and is
// left out. After r0 to r4 that slot is 0, which hides r0. After r5 and r6 it is 2, which hides
// r2, so r6 down to r3 remain.
TEST_F(CallLogTest, RingWrapsAndDisplaysNewestFirstWithoutTheOldest) {
    useLog(5);
    auto shown = [&] {
        std::vector<std::string> texts;
        // The first 20 columns of a line hold the text, set to the right, and name() pads its
        // expected value in the same way.
        showCallLogRecords(b, true, true, [&](const std::string& line) {
            texts.push_back(line.substr(0, 20));
            return true;
        });
        return texts;
    };
    auto name = [](int n) { return fmt::format("{:>20}", fmt::format("r{}", n)); };
    for (int n = 0; n < 5; ++n) writeCallLog(b, LogKind::Door, fmt::format("r{}", n));
    EXPECT_EQ(nextSlot(), 0);
    EXPECT_EQ(shown(), (std::vector<std::string>{name(4), name(3), name(2), name(1)}));
    writeCallLog(b, LogKind::Door, "r5");
    // The header takes 6 bytes and the text starts at byte 8 of a record, so 6 + 8 is the first
    // letter in slot 0.
    EXPECT_EQ(readBytes(kCallLogFile)[6 + 8], 'r');
    EXPECT_EQ(readBytes(kCallLogFile)[6 + 9], '5');  // the wrapped record landed at offset 6
    writeCallLog(b, LogKind::Door, "r6");
    EXPECT_EQ(nextSlot(), 2);
    EXPECT_EQ(shown(), (std::vector<std::string>{name(6), name(5), name(4), name(3)}));

    // The caller stops the output after the second line.
    int lines = 0;
    // The callback returns true for the first line and false for the second. Were its answer
    // ignored, it would count all four lines.
    showCallLogRecords(b, true, true, [&](const std::string&) { return ++lines < 2; });
    EXPECT_EQ(lines, 2);
}

// The two flags given to showCallLogRecords widen the view. The short view of a plain caller has
// only his kind of login, the verbose one has three of the five records, and the verbose view of a
// sysop has all five, the sysop's own login included.
TEST_F(CallLogTest, WhoSeesWhat) {
    useLog(8);
    logIn("Ann", false);
    writeCallLog(b, LogKind::Login, "Ann");  // 1
    writeCallLog(b, LogKind::Logout);        // 2
    logIn("Sy", true);
    writeCallLog(b, LogKind::Login, "Sy");  // 6
    writeCallLog(b, LogKind::NetDone);      // 24
    writeCallLog(b, LogKind::Fax);          // 25 -- newest; the oldest slot (empty) stays hidden
    auto codes = [&](bool verbose, bool sysop) {
        std::vector<std::string> out;
        showCallLogRecords(b, verbose, sysop, [&](const std::string& l) {
            // Takes eight characters from the label column. A label that begins further left shows
            // only its tail here, as "l in    " does.
            out.push_back(l.substr(21, 8));
            return true;
        });
        return out;
    };
    EXPECT_EQ(codes(false, false), (std::vector<std::string>{"login   "}));
    EXPECT_EQ(codes(true, false), (std::vector<std::string>{"l in    ", "out     ", "login   "}));
    EXPECT_EQ(codes(true, true).size(), 5u);
}

// Board and Viewer turn the stored speed into text differently. Board multiplies by 100, so 3 is
// 300 and 12 is 1200, while Viewer gives 2400 (foo) and 3840 (foo) for these two and 1300 for 13.
// A login at speed 0 was on the console. Codes 0 and 27 give an empty line, and "%s%n" has to come
// out as typed, never used as a format.
TEST(CallLogLines, LabelsDatesAndSpeeds) {
    auto rec = [](uint8_t code, const char* text, uint16_t speed) {
        CallLogRecord r;
        r.code = code;
        r.year = 126;
        r.month = 3;
        r.day = 7;
        r.hour = 9;
        r.minute = 5;
        r.speed = speed;
        r.text = text;
        return r;
    };
    struct Case {
        CallLogRecord r;
        CallLogReader reader;
        const char* line;
    };
    const Case cases[] = {
        {rec(1, "Bob", 0), CallLogReader::Board, "                 Bob login    7-Mar-26  9:05 on console."},
        {rec(1, "Bob", 24), CallLogReader::Board, "                 Bob login    7-Mar-26  9:05 at 2400."},
        {rec(12, "Bob", 3), CallLogReader::Board, "                 Bob login    7-Mar-26  9:05 at 300."},
        {rec(6, "Bob", 12), CallLogReader::Board, "                 Bob login    7-Mar-26  9:05 at 1200."},
        {rec(1, "Bob", 13), CallLogReader::Viewer, "                 Bob login    7-Mar-26  9:05 at 1300."},
        {rec(1, "Bob", 3), CallLogReader::Viewer, "                 Bob login    7-Mar-26  9:05 at 2400 (foo)."},
        {rec(1, "Bob", 12), CallLogReader::Viewer, "                 Bob login    7-Mar-26  9:05 at 3840 (foo)."},
        {rec(2, "Bob", 24), CallLogReader::Board, "                 Bob out      7-Mar-26  9:05."},
        {rec(9, "junk", 0), CallLogReader::Board, "Vellmor brought up  7-Mar-26  9:05."},
        {rec(10, "time", 0), CallLogReader::Viewer, "Vellmor  time exit  7-Mar-26  9:05."},
        {rec(24, "junk", 0), CallLogReader::Viewer, "               Net call done  7-Mar-26  9:05."},
        {rec(26, "%s%n", 0), CallLogReader::Board, "                %s%n CallerId 7-Mar-26  9:05."},
        {rec(0, "", 0), CallLogReader::Board, ""},
        {rec(27, "x", 0), CallLogReader::Viewer, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(callLogLine(c.r, c.reader), c.line);
}

// The file is built by hand so that the count starts at 1, held in the last of its four bytes.
// After 257 more calls it is 258, or 00 00 01 02, which proves the carry into the next byte as
// well as the order.
TEST_F(CallLogTest, CallerCountIsStoredMostSignificantByteFirst) {
    std::vector<uint8_t> f(6 + 28 * 3, 0);
    f[5] = 1;  // 1 call so far
    writeBytes(kCallLogFile, f);
    openLog(3);
    readCallerNumber(b);
    EXPECT_EQ(b.callerNumber, 1u);
    for (int n = 0; n < 257; ++n) countCaller(b);
    EXPECT_EQ(b.callerNumber, 258u);
    std::vector<uint8_t> now = readBytes(kCallLogFile);
    EXPECT_EQ(std::vector<uint8_t>(now.begin() + 2, now.begin() + 6), (std::vector<uint8_t>{0, 0, 1, 2}));
}

// Each part puts a different file in place, opens it again and expects the crash code of the
// operation that met the fault. The contents are compared afterwards wherever a write was
// attempted.
TEST_F(CallLogTest, BrokenLogsAreReportedAndNothingIsOverwritten) {
    // A file made for 4 records while the configuration says 5.
    ASSERT_TRUE(createCallLog(kCallLogFile, 4).ok());
    // The file has 6 + 4 * 28 = 118 bytes, and five records need 6 + 5 * 28 = 146.
    openLog(5);
    EXPECT_EQ(crashCode([&] { readCallerNumber(b); }), CRASH_CALLER_READ);
    EXPECT_NE(console.text.find("calllog.sys holds 118 bytes, 5 records need 146"), std::string::npos) << console.text;

    // A short file.
    writeBytes(kCallLogFile, {0, 0, 0});
    // Three bytes do not even fill the header.
    openLog(5);
    EXPECT_EQ(crashCode([&] { readCallerNumber(b); }), CRASH_CALLER_READ);

    // A next slot outside the log.
    std::vector<uint8_t> f(6 + 28 * 5, 0);
    // Slots run from 0 to 4, so 5 is the first value outside. The length of the file is right this
    // time, which leaves the slot number as the only fault.
    f[0] = 5;
    writeBytes(kCallLogFile, f);
    openLog(5);
    // Cleared so that the search below cannot find text from the failures above.
    console.text.clear();
    EXPECT_EQ(crashCode([&] { writeCallLog(b, LogKind::BroughtUp); }), CRASH_CALLLOG_WRITE);
    EXPECT_NE(console.text.find("next slot 5 lies outside its 5 records"), std::string::npos) << console.text;
    EXPECT_EQ(readBytes(kCallLogFile), f);
    // The display must refuse the same header, with the code for reading.
    EXPECT_EQ(crashCode([&] { showCallLogRecords(b, true, true, [](const std::string&) { return true; }); }),
              CRASH_CALLLOG_READ);

    // An unknown kind.
    f[0] = 1;
    writeBytes(kCallLogFile, f);
    openLog(5);
    // The highest kind written in these tests is 18. The header is valid again, with slot 1 next,
    // so it is the kind that gets refused, and it must be refused before anything reaches the
    // file.
    EXPECT_EQ(crashCode([&] { writeCallLog(b, 19, "x"); }), CRASH_CALLLOG_KIND);
    EXPECT_EQ(readBytes(kCallLogFile), f);

    // A file that cannot be written.
    b.callLogFile = openFile(kCallLogFile, "rb", Share::None);
    // The handle is read-only while the contents are in order, so the fault shows up only when the
    // record is written, and it must end the board instead of losing the record in silence.
    EXPECT_EQ(crashCode([&] { writeCallLog(b, LogKind::BroughtUp); }), CRASH_CALLLOG_WRITE);
    EXPECT_EQ(readBytes(kCallLogFile), f);
}

// Both processes raise the caller number and take slots in the same header at the same time. The
// log has 1007 slots for 1000 records, so nothing wraps. If both took one slot, one text would be
// missing and the last slots would not be filled.
TEST_F(CallLogTest, TwoProcessesNeverTakeOneSlot) {
    constexpr int kEach = 500;
    ASSERT_TRUE(createCallLog(kCallLogFile, 2 * kEach + 7).ok());
    std::vector<pid_t> children;
    for (char who : {'A', 'B'}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                ManualClock c;
                Board w{c};
                w.cfg.flags = CFG_CALLLOG;
                w.cfg.callLogSize = 2 * kEach + 7;
                w.callLogFile = openFile(kCallLogFile, "r+b", Share::DenyNone);
                for (int n = 0; n < kEach; ++n) {
                    countCaller(w);
                    writeCallLog(w, LogKind::Door, fmt::format("{}{}", who, n));
                }
            } catch (...) { rc = 1; }
            // The child leaves with _exit, since returning would carry on with the parent's test
            // in a second process and destroy the fixture it shares a directory with.
            _exit(rc);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    openLog(2 * kEach + 7);
    std::map<std::string, int> seen;
    // Every text is unique, A0 to A499 and B0 to B499, so a lost or repeated record changes the
    // number of keys or one of the counts.
    for (uint32_t i = 0; i < 2 * kEach; ++i) ++seen[slot(i).text];
    EXPECT_EQ(seen.size(), 2u * kEach);
    for (const auto& [text, count] : seen) EXPECT_EQ(count, 1) << text;
    // Slot 1000 is the first one that nobody wrote, and the next slot must point at it.
    EXPECT_EQ(slot(2 * kEach).code, 0);
    EXPECT_EQ(nextSlot(), 2 * kEach);
    readCallerNumber(b);
    EXPECT_EQ(b.callerNumber, 2u * kEach);
}

}  // namespace

namespace {

// Another writer that takes the header lock and keeps it: the record is still written, after ten tries
// at most, so one stuck process cannot freeze the board; the console is told which file is locked
// while the board tries again, and how it ended, and the caller on the line is asked to wait.
TEST_F(CallLogTest, AHolderOfTheLockIsWaitedForTenTriesAtMostAndTheWaitIsTold) {
    struct Case {
        int holdMs;   // how long the other writer keeps the lock; -1: it never lets go
        bool online;  // false: the call is just starting (the connect record comes before the banner)
        const char* end;
    } cases[] = {{-1, true, "calllog.sys is still locked: written without the lock"},
                 {60, false, "calllog.sys is free again"}};
    // A short wait between tries keeps the test quick. Ten tries have nine waits between them,
    // which gives the lower bound of 180 ms checked below.
    b.lockRetryMs = 20;
    PairLine line;
    b.line = &line;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdMs);
        b.call.online = c.online;
        // The log is made anew for each case, so the record is expected in slot 0 both times.
        useLog(4);
        console.text.clear();
        // The child reports through the pipe once it has the lock. Without that, the parent could
        // write its record before the lock was taken and never have to wait.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            File f = openFile(kCallLogFile, "r+b", Share::DenyNone);
            // The range starts at 0 and its 14 bytes take in the 6 of the header, which a writer
            // needs for the next slot.
            RegionLock lock(f, 0, 4 * 2 + 6);
            char ok = lock.held() ? 'y' : 'n';
            if (::write(ready[1], &ok, 1) != 1) _exit(2);
            // For -1 the child sleeps here until the parent kills it, so the negative time never
            // reaches usleep.
            if (c.holdMs < 0) pause();
            // 60 ms are three waits of 20 ms, well within the ten tries.
            usleep(static_cast<useconds_t>(c.holdMs) * 1000);
            _exit(0);
        }
        char ok = 0;
        ASSERT_EQ(::read(ready[0], &ok, 1), 1);
        ASSERT_EQ(ok, 'y');
        close(ready[0]);
        close(ready[1]);
        auto start = std::chrono::steady_clock::now();
        std::string told = line.receivedDuring([&] { writeCallLog(b, LogKind::Door, "game"); });
        auto waited = std::chrono::steady_clock::now() - start;
        // The holder that never lets go has to be killed, or waitpid would block for good. The
        // other one may have ended already, but its process number stays reserved until waitpid
        // collects it, so the signal cannot hit a stranger.
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        if (c.holdMs < 0) { EXPECT_GE(waited, std::chrono::milliseconds(9 * 20)) << "it tried ten times"; }
        EXPECT_LT(waited, std::chrono::seconds(5));
        EXPECT_EQ(slot(0).text, "game") << "the record is written";
        EXPECT_EQ(nextSlot(), 1);
        EXPECT_NE(console.text.find("calllog.sys is locked by another program: trying again"), std::string::npos)
            << console.text;
        EXPECT_NE(console.text.find(c.end), std::string::npos) << console.text;
        EXPECT_NE(told.find("One moment, please..."), std::string::npos) << told;
    }
}

}  // namespace

}  // namespace vlmr
