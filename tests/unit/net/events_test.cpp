// Timed events on a board made by the configuration tool, checked on a clock the test sets: when each
// event falls due (across a busy minute, over midnight, while a caller is on), what it does when it
// runs, and the warning and drop of a caller for a preemptive event. The events run real outside
// programs; the program's own hooks (logout, texts) are installed as the board installs them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "calllog/calllog.h"
#include "calllog/calllogdisplay.h"
#include "commands/login.h"
#include "core/exit.h"
#include "core/textnumbers.h"
#include "net/events.h"
#include "tests/support/messageboard.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

// Saturday 26 December 2026 plus `day` days, at "HH:MM:SS".
LocalTime moment(int day, const std::string& hms) {
    LocalTime t{2026, 12, 26, 0, 0, 0, 0, 6};
    t.hour = std::stoi(hms.substr(0, 2));
    t.minute = std::stoi(hms.substr(3, 2));
    t.second = hms.size() > 5 ? std::stoi(hms.substr(6, 2)) : 0;
    ManualClock c(t);
    c.advanceMs(int64_t{day} * 86400 * 1000);  // the calendar gives the date and the day of the week
    return c.now();
}

// An event line of vlmrcnfg.sys: an external event that runs ran.sh, which notes the event's name in
// ran.txt, at `time` on the `days` given, with the extra `flags`.
std::string runsScript(const std::string& name, const std::string& time, int flags = 0, int days = 0x7F) {
    std::ostringstream s;
    s << "event = 0x" << std::hex << (EVENT_EXTERNAL | flags) << ", 0x" << days << ", " << time
      << ", 0, 0, 0, \"/bin/sh\", \"ran.sh " << name << "\", \"" << name << "\"\n";
    return s.str();
}

constexpr const char* kScript = "echo \"$1\" >> ran.txt\n";

struct EventBoard : MessageBoard {
    explicit EventBoard(const std::string& events) : MessageBoard(events) {
        installHooks(b);
        b.call.online = false;  // nobody on until a test says so
        std::ofstream("ran.sh") << kScript;
    }

    // The board comes up at `t`: its first call-log record notes the moment.
    void comeUp(const LocalTime& t) {
        clock.set(t);
        writeCallLog(b, LogKind::BroughtUp);
    }

    // One check at `t`; true when it ended the call.
    bool check(const LocalTime& t) {
        clock.set(t);
        try {
            eventHalf(b, t);
        } catch (const CarrierLost&) { return true; }
        return false;
    }

    // The names of the events that ran since the last look, in order, blank-separated.
    std::string ran() {
        std::string all = readTextIfThere("ran.txt");
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        for (char& c : fresh)
            if (c == '\n') c = ' ';
        while (!fresh.empty() && fresh.back() == ' ') fresh.pop_back();
        return fresh;
    }

    // The call log's records from slot `from` on, one "code text" each.
    std::vector<std::string> logRecords(uint32_t from = 0) {
        std::vector<std::string> out;
        CallLogRecord r;
        for (uint32_t i = from; readCallLogRecord(b.callLogFile, i, r) && r.code != 0; ++i)
            out.push_back(std::to_string(r.code) + " " + r.text);
        return out;
    }

    static std::string readTextIfThere(const std::string& path) {
        std::ifstream f(path);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    size_t seen_ = 0;
};

// Call-log codes of the records the events write.
constexpr const char* kLogBroughtUp = "9 ";
const std::string kLogExit = "10 ";

}  // namespace

// The schedule as a table: the events, then checks at moments with the line busy or free, and the
// events each check runs.
TEST(EventSchedule, EachOccurrenceRunsOnceAtTheFirstCheckThatMayRunIt) {
    struct Step {
        int day;  // 0 = Saturday 26 December 2026
        const char* time;
        bool callerOn;
        const char* runs;
        bool endsCall = false;  // the check drops the caller
    };
    struct Case {
        const char* what;
        std::string events;
        std::vector<Step> steps;
    };
    const int saturday = 1 << 6, sunday = 1 << 0;
    const std::vector<Case> cases = {
        {"an event runs at a check in its minute",
         runsScript("A", "02:00"),
         {{0, "01:59:00", false, ""}, {0, "02:00:10", false, "A"}, {0, "02:01:00", false, ""}}},
        {"a check twice in one minute runs it once",
         runsScript("A", "02:00"),
         {{0, "01:59:30", false, ""},
          {0, "02:00:05", false, "A"},
          {0, "02:00:40", false, ""},
          {0, "02:00:59", false, ""}}},
        {"checked last at 01:58 and next at 02:03 (a long command): due at 02:03",
         runsScript("A", "02:00"),
         {{0, "01:58:00", false, ""}, {0, "02:03:00", false, "A"}}},
        {"events at 23:59 and 00:00 across a busy minute: both at the first check after",
         runsScript("Late", "23:59") + runsScript("Midnight", "00:00"),
         {{0, "23:58:50", false, ""}, {1, "00:00:10", false, "Late Midnight"}, {1, "00:00:50", false, ""}}},
        {"an event at 00:00 with no check in its minute: due at the next check",
         runsScript("Midnight", "00:00"),
         {{0, "23:59:50", false, ""}, {1, "00:01:10", false, "Midnight"}}},
        {"Saturday's 23:59 caught after midnight on Sunday, a day it does not run on",
         runsScript("Late", "23:59", 0, saturday),
         {{0, "23:58:30", false, ""}, {1, "00:00:20", false, "Late"}}},
        {"a day the mask leaves out",
         runsScript("A", "02:00", 0, sunday),
         {{0, "01:59:00", false, ""}, {0, "02:00:00", false, ""}, {1, "02:00:00", false, "A"}}},
        {"the line busy: pending at 02:00, run at the first check after the caller left",
         runsScript("A", "02:00"),
         {{0, "01:50:00", true, ""},
          {0, "02:00:00", true, ""},
          {0, "02:05:00", true, ""},
          {0, "02:10:30", false, "A"},
          {0, "02:11:00", false, ""}}},
        {"pending into a day the mask leaves out: it waits for one of its days",
         runsScript("Late", "23:30", 0, saturday),
         {{0, "23:20:00", true, ""},
          {0, "23:30:00", true, ""},
          {1, "00:10:00", false, ""},
          {1, "12:00:00", false, ""},
          {7, "00:00:10", false, "Late"}}},
        {"the minute the board came up: run, unless once a minute",
         runsScript("Plain", "04:00") + runsScript("Once", "04:00", EVENT_ONCE_A_MINUTE),
         {{0, "04:00:20", false, "Plain"}, {0, "04:00:40", false, ""}, {0, "04:01:00", false, ""}}},
        {"once a minute: a pending one waits for the minute after another event ran",
         runsScript("Second", "02:59", EVENT_ONCE_A_MINUTE) + runsScript("First", "03:00", EVENT_PREEMPTIVE),
         {{0, "02:58:00", true, ""},
          {0, "02:59:30", true, ""},
          {0, "03:00:10", true, "First", true},
          {0, "03:00:30", false, ""},
          {0, "03:01:00", false, "Second"}}},
        {"the clock set back an hour: the minutes already looked at are not run again",
         runsScript("A", "02:30"),
         {{0, "02:29:00", false, ""},
          {0, "02:31:00", false, "A"},
          {0, "02:00:00", false, ""},
          {0, "02:31:00", false, ""},
          {1, "02:30:00", false, "A"}}},
        {"the clock set forward three days: one run, not one per day missed",
         runsScript("A", "02:30"),
         {{0, "02:00:00", false, ""}, {3, "03:00:00", false, "A"}, {3, "03:10:00", false, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventBoard eb(c.events);
        eb.b.line = nullptr;  // the caller here is the sysop at the console: nobody sees the texts
        eb.comeUp(moment(c.steps[0].day, c.steps[0].time));
        for (const Step& s : c.steps) {
            SCOPED_TRACE(testing::Message() << "check at day " << s.day << " " << s.time);
            eb.b.call.consoleMode = s.callerOn;
            EXPECT_EQ(eb.check(moment(s.day, s.time)), s.endsCall);
            EXPECT_EQ(eb.ran(), s.runs);
        }
    }
}

// A caller on a real line while a preemptive event comes: the warning once within five minutes, then
// at the event's minute its text, the logout, the hang-up and the end of the call; the event runs.
TEST(EventSchedule, APreemptiveEventWarnsTheCallerOnceThenDropsHim) {
    EventBoard eb(runsScript("Backup", "02:00", EVENT_PREEMPTIVE));
    int slot = eb.addUser("Ann Caller");
    eb.comeUp(moment(0, "01:40:00"));
    eb.b.call.online = true;
    eb.logIn(slot);
    std::string warning = formatText(eb.b, TEXT_EVENT_WARNING, 5);
    std::string warning3 = formatText(eb.b, TEXT_EVENT_WARNING, 3);
    std::string told = formatText(eb.b, TEXT_EVENT_DROPS_CALLER, "Backup");

    std::string before = eb.line.receivedDuring([&] {
        for (const char* t : {"01:50:00", "01:54:30", "01:55:00", "01:56:00", "01:57:10", "01:59:59"})
            EXPECT_FALSE(eb.check(moment(0, t))) << t;
    });
    EXPECT_EQ(eb.ran(), "");
    size_t first = before.find(warning);
    EXPECT_NE(first, std::string::npos) << before;
    EXPECT_EQ(before.find("busy in", first + 1), before.rfind("busy in")) << "warned more than once:\n" << before;
    EXPECT_EQ(before.find(warning3), std::string::npos);
    EXPECT_EQ(before.find(told), std::string::npos);

    uint32_t logFrom = static_cast<uint32_t>(eb.logRecords().size());
    bool ended = false;
    std::string at = eb.line.receivedDuring([&] { ended = eb.check(moment(0, "02:00:05")); });
    EXPECT_TRUE(ended) << "the call goes on";
    EXPECT_NE(at.find(told), std::string::npos) << at;
    EXPECT_FALSE(eb.b.call.loggedIn);
    EXPECT_FALSE(eb.line.status().carrier) << "not hung up";
    EXPECT_EQ(eb.ran(), "Backup");
    std::vector<std::string> records = eb.logRecords(logFrom);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], "2 Ann Caller");  // the logout
    EXPECT_EQ(records[1], kLogExit + "extrn");
    EXPECT_EQ(records[2], kLogBroughtUp);
    EXPECT_EQ(eb.b.eventtab[0].flags & EVENT_STATUS_BITS, 0);
}

// A preemptive event that falls due with nobody on gives no warning and runs; one warned too early
// (more than five minutes ahead) does not warn.
TEST(EventSchedule, TheWarningComesOnlyInTheFiveMinutesBeforeAndOnlyToSomeoneOn) {
    EventBoard eb(runsScript("Backup", "00:02", EVENT_PREEMPTIVE));
    eb.comeUp(moment(0, "23:50:00"));
    std::string warning = "busy in";
    std::string out = eb.line.receivedDuring([&] {
        eb.b.call.online = true;
        EXPECT_FALSE(eb.check(moment(0, "23:56:00")));  // six minutes ahead
        eb.b.call.online = false;
        EXPECT_FALSE(eb.check(moment(0, "23:57:00")));  // five, over midnight, and nobody on
        eb.b.call.online = true;
        EXPECT_FALSE(eb.check(moment(0, "23:57:30")));  // a caller on
    });
    EXPECT_NE(out.find(formatText(eb.b, TEXT_EVENT_WARNING, 5)), std::string::npos) << out;
    EXPECT_EQ(out.find(warning), out.rfind(warning)) << out;
}

// A pending event and the warning mark across callers: the first caller's logout keeps the event
// pending (it runs once the line is free) and clears the warning, so the next caller is warned too.
TEST(EventSchedule, APendingEventSurvivesTheCallersLogoutAndTheNextCallerIsWarned) {
    EventBoard eb(runsScript("Quiet", "02:00") + runsScript("Loud", "02:30", EVENT_PREEMPTIVE));
    int ann = eb.addUser("Ann Caller"), bob = eb.addUser("Bob Caller");
    eb.comeUp(moment(0, "01:50:00"));
    eb.b.call.online = true;
    eb.logIn(ann);
    std::string out = eb.line.receivedDuring([&] {
        EXPECT_FALSE(eb.check(moment(0, "02:00:00")));
        EXPECT_FALSE(eb.check(moment(0, "02:26:00")));  // Ann is warned of Loud
        logout(eb.b, LogoutMode::Leave);                // and leaves
    });
    EXPECT_NE(out.find(formatText(eb.b, TEXT_EVENT_WARNING, 4)), std::string::npos) << out;
    EXPECT_EQ(eb.b.eventtab[0].flags & EVENT_PENDING, EVENT_PENDING) << "the logout dropped the pending event";
    EXPECT_EQ(eb.b.eventtab[1].flags & EVENT_WARNED, 0) << "the logout kept the warning mark";

    // Bob calls at once, before the board has checked with the line free.
    eb.line.reconnect();
    eb.b.call.online = true;
    eb.logIn(bob);
    out = eb.line.receivedDuring([&] { EXPECT_FALSE(eb.check(moment(0, "02:27:00"))); });
    EXPECT_EQ(eb.ran(), "") << "ran while Bob is on";
    EXPECT_NE(out.find(formatText(eb.b, TEXT_EVENT_WARNING, 3)), std::string::npos) << "Bob is not warned:\n" << out;

    out = eb.line.receivedDuring([&] {
        logout(eb.b, LogoutMode::Leave);
        eb.b.call.online = false;
        EXPECT_FALSE(eb.check(moment(0, "02:28:00")));
    });
    EXPECT_EQ(eb.ran(), "Quiet");
}

// What each kind of event does when it runs.
TEST(RunEvent, ACheckMarksTheCallLog) {
    EventBoard eb("event = 0x08, 0x7F, 02:00, 0, 0, 0, \"\", \"\", \"check\"\n");
    eb.comeUp(moment(0, "01:00:00"));
    EXPECT_FALSE(eb.check(moment(0, "02:00:00")));
    std::vector<std::string> records = eb.logRecords(1);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], kLogExit + "check");
    EXPECT_EQ(records[1], kLogBroughtUp);
}

// An event that ends the board ends it with its code; not in the minute the board came up, which may
// be the restart right after it (without that, the board would end again until the minute is over).
TEST(RunEvent, ExitEventsEndTheBoardWithTheirCodeButNotInTheMinuteItCameUp) {
    struct Case {
        const char* line;
        int code;
    };
    const Case cases[] = {
        {"event = 0x02, 0x7F, 02:00, 0, 0, 0, \"\", \"\", \"exit\"\n", 1},
        {"event = 0x04, 0x7F, 02:00, 0, 5, 0, \"\", \"\", \"five\"\n", 5},
        {"event = 0x06, 0x7F, 02:00, 0, 5, 0, \"\", \"\", \"both\"\n", 1},  // the exit flag is tested first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EventBoard eb(c.line);
        eb.comeUp(moment(0, "02:00:04"));
        EXPECT_NO_THROW(eb.check(moment(0, "02:00:05")));
        EXPECT_NO_THROW(eb.check(moment(0, "02:00:35")));
        EXPECT_NO_THROW(eb.check(moment(0, "02:01:00")));
        int code = -1;
        try {
            eb.check(moment(1, "02:00:00"));
        } catch (const ShutdownRequest& e) { code = e.code; }
        EXPECT_EQ(code, c.code);
    }
}

// Exit code 2 is the crash's (no table file, no start): an event file that asks for it (vlmrcnfg
// refuses to write one) is told on the console and not run; so is an event without its record.
TEST(RunEvent, AnEventThatCannotRunIsToldAndSkipped) {
    struct Case {
        const char* what;
        uint8_t exitCode;
        bool truncate;
        const char* says;
    };
    const Case cases[] = {
        {"exit code 2", 2, false, "exit code 2"},
        {"no record", 5, true, "has no record in vlmrevnt.sys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventBoard eb("event = 0x04, 0x7F, 02:00, 0, 5, 0, \"\", \"\", \"five\"\n");
        std::vector<uint8_t> bytes = readBytes(kEventFile);
        bytes[2] = c.exitCode;
        if (c.truncate) bytes.resize(100);
        closeDataFiles(eb.b);
        writeBytes(kEventFile, bytes);
        openDataFiles(eb.b);
        eb.comeUp(moment(0, "01:00:00"));
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(eb.check(moment(0, "02:00:00")));
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(eb.b.eventtab[0].flags & EVENT_STATUS_BITS, 0);
    }
}

// A network event runs the network program with its number (the stand-in program on the PATH notes
// its arguments); one of a network type without a program is told and skipped.
TEST(RunEvent, ANetworkEventRunsTheNetworkProgramWithItsNumber) {
    EventBoard eb(
        "event = 0x01, 0x7F, 02:00, 4711, 0, 0, \"\", \"\", \"net\"\n"
        "event = 0x01, 0x7F, 02:00, 99, 0, 16, \"\", \"\", \"other net\"\n");
    std::string bin = eb.dir.path() + "/bin";
    mkdir(bin.c_str(), 0700);
    std::ofstream(bin + "/vorozu") << "#!/bin/sh\necho \"$#:$*\" >> netargs.txt\n";
    chmod((bin + "/vorozu").c_str(), 0700);
    std::string path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    eb.comeUp(moment(0, "01:00:00"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(eb.check(moment(0, "02:00:00")));
    std::string said = testing::internal::GetCapturedStderr();
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(EventBoard::readTextIfThere("netargs.txt"), "1:4711\n");
    EXPECT_NE(said.find("Network type 16"), std::string::npos) << said;
}

// An external event with exit code 0 runs its program in place and the board goes on: the call log
// has "extrn" before and "brought up" after, the program saw the tables on disk, and its texts'
// codes are expanded once (a value brought in by an expansion stays as it is).
TEST(RunEvent, AnExternalProgramRunsInPlaceBetweenItsRecords) {
    EventBoard eb("event = 0x04, 0x7F, 02:00, 0, 0, 0, \"/bin/sh\", \"seen.sh ~VLMR_TEST_WORD~\", \"ext\"\n");
    std::ofstream("seen.sh") << "test -f vlmrtabl.sys && echo \"tables $1\" > seen.txt\n";
    setenv("VLMR_TEST_WORD", "~HOME~", 1);
    eb.comeUp(moment(0, "01:00:00"));
    EXPECT_FALSE(eb.check(moment(0, "02:00:00")));
    unsetenv("VLMR_TEST_WORD");
    EXPECT_EQ(EventBoard::readTextIfThere("seen.txt"), "tables ~HOME~\n");
    std::vector<std::string> records = eb.logRecords(1);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], kLogExit + "extrn");
    EXPECT_EQ(records[1], kLogBroughtUp);
    EXPECT_TRUE(eb.b.msgFile) << "the data files are open again";
}

// The example event of the shipped vlmrcnfg.sys, as a sysop who keeps it has it: at its time it runs
// the shipped backup script, whose copy of the board directory, unpacked elsewhere, is a board that
// loads and opens as it stands.
TEST(EventExample, TheShippedExampleIsANightlyBackupThatMakesAWholeBoard) {
    std::string skel = readText(sourceDir() + "/skel/vlmrcnfg.sys");
    size_t at = skel.find("\n# event = ");
    ASSERT_NE(at, std::string::npos) << "no example event";
    std::string example = skel.substr(at + 3, skel.find('\n', at + 1) - at - 2);
    EventBoard eb(example);
    ASSERT_EQ(eb.b.eventtab.size(), 1u) << example;
    const EventEntry e = eb.b.eventtab[0];
    LocalTime due = moment(1, "00:00:00");
    due.hour = e.time / 60;
    due.minute = e.time % 60;
    eb.comeUp(moment(0, "12:00:00"));
    EXPECT_FALSE(eb.check(due));

    std::string out;
    ASSERT_EQ(runProgram("/bin/sh", "-c 'ls backups/board-*.tar.gz'", "", out), 0) << "no backup:\n" << out;
    std::string archive = out.substr(0, out.find('\n'));
    ASSERT_EQ(runProgram("/bin/sh", "-c 'mkdir restored && tar -xzf " + archive + " -C restored'", "", out), 0) << out;
    EXPECT_EQ(runProgram("/bin/sh", "-c 'test ! -e restored/backups'", "", out), 0) << "the backups are in the backup";

    ASSERT_EQ(chdir("restored"), 0);
    {
        Board restored;
        Status loaded = loadTables(restored, false);
        EXPECT_TRUE(loaded.ok()) << loaded.message();
        Status opened = tryOpenDataFiles(restored);
        if (opened.ok()) opened = checkDataFiles(restored);
        EXPECT_TRUE(opened.ok()) << opened.message();
        EXPECT_EQ(restored.eventtab, eb.b.eventtab);
        closeDataFiles(restored);
    }
    ASSERT_EQ(chdir(".."), 0);
}

}  // namespace vlmr
