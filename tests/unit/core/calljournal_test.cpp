// The call journal's line on standard error: one per call, written once, with the account that logged
// in, the duration (across midnight too), the first cause of the end, and nothing that can break the
// line or steer a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board.h"
#include "core/calljournal.h"
#include "platform/clock.h"

namespace vlmr {

namespace {

struct JournalCase {
    const char* name;
    std::string callerId;          // the modem's caller id (no network address on this line)
    std::vector<LogKind> records;  // call-log records written during the call, in order
    std::vector<CallEnd> noted;    // causes noted by the board, after the records
    int seconds;                   // how long the call lasts
    const char* expected;
};

// The call starts at 23:59:30 on 14 March 2026; records name the account "Ann Other".
const JournalCase kCases[] = {
    {"LoginThenCarrierLost",
     "555-0100",
     {LogKind::Login, LogKind::Hung},
     {},
     90,
     "call 2026-03-14 23:59:30 line 2 from 555-0100 name \"Ann Other\" duration 0:01:30 ended: hung up"},
    {"IdleTimeOutLosesCarrierAfter",
     "",
     {LogKind::NewUser, LogKind::Sleep, LogKind::Hung},
     {},
     3725,
     "call 2026-03-14 23:59:30 line 2 from - name \"Ann Other\" duration 1:02:05 ended: idle time-out"},
    {"TimeLimit",
     "",
     {LogKind::Login, LogKind::Exceeded, LogKind::Hung},
     {CallEnd::LoggedOut},
     60,
     "call 2026-03-14 23:59:30 line 2 from - name \"Ann Other\" duration 0:01:00 ended: time limit"},
    {"NobodyLoggedInBadPasswords",
     "555-0199",
     {LogKind::BadPassword},
     {CallEnd::WrongPasswords, CallEnd::HungUp},
     20,
     "call 2026-03-14 23:59:30 line 2 from 555-0199 name - duration 0:00:20 ended: wrong passwords"},
    {"ControlCharactersInTheCallerId",
     "555\x1b[2J\r\n",
     {},
     {CallEnd::Refused},
     0,
     "call 2026-03-14 23:59:30 line 2 from 555?[2J?? name - duration 0:00:00 ended: refused, too many wrong "
     "passwords from the address"},
    {"EndedWithoutACause",
     "",
     {},
     {},
     5,
     "call 2026-03-14 23:59:30 line 2 from - name - duration 0:00:05 ended: hung up"},
};

void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.name; }

class CallJournal : public testing::TestWithParam<JournalCase> {};

TEST_P(CallJournal, WritesOneLineForTheCall) {
    const JournalCase& c = GetParam();
    ManualClock clock(LocalTime{2026, 3, 14, 23, 59, 30, 0, 6});
    Board b(clock);
    b.cfg.comPort = 2;
    b.call.callerIdText = c.callerId;
    journalCallStart(b);
    for (LogKind k : c.records) journalCallLogRecord(b, k, "Ann Other");
    for (CallEnd e : c.noted) noteCallEnd(b, e);
    clock.advanceMs(int64_t{c.seconds} * 1000);

    testing::internal::CaptureStderr();
    journalCallDone(b);
    journalCallDone(b);  // the end of the call seen a second time (the exit after a hang-up) adds nothing
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.expected) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Calls, CallJournal, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<JournalCase>& i) { return std::string(i.param.name); });

TEST(CallJournal, NamesANewCallerStoppedBeforeHisFirstLoginRecord) {
    ManualClock clock(LocalTime{2026, 3, 14, 12, 0, 0, 0, 6});
    Board b(clock);
    journalCallStart(b);
    // The new caller's account is in use while he answers its questions; its record comes after them.
    b.call.loggedIn = true;
    b.call.curUser.userName = "Bob Baker";
    noteCallEnd(b, CallEnd::BoardStopped);
    testing::internal::CaptureStderr();
    journalCallDone(b);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "call 2026-03-14 12:00:00 line 0 from - name \"Bob Baker\" duration 0:00:00 ended: board stopped\n");
}

TEST(CallJournalOutsideACall, WritesNothingAndTakesNoName) {
    ManualClock clock(LocalTime{2026, 3, 14, 12, 0, 0, 0, 6});
    Board b(clock);
    // The sysop at the console: a session, not a call on the line.
    journalCallLogRecord(b, LogKind::Login, "Sam Sysop");
    noteCallEnd(b, CallEnd::LoggedOut);
    testing::internal::CaptureStderr();
    journalCallDone(b);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(b.call.journal.name, "");

    testing::internal::CaptureStderr();
    journalBusy(b, "192.0.2.9");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "call 2026-03-14 12:00:00 line 0 from 192.0.2.9 name - duration 0:00:00 ended: busy\n");
}

}  // namespace

}  // namespace vlmr
