#include <gtest/gtest.h>

#include "term/auditfile.h"
#include "term/carrier.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/modem.h"
#include "tests/unit/term/termfixture.h"

namespace vlmr {

namespace {

class KeyWaitTest : public TermTest {};

TEST_F(KeyWaitTest, CallerKeysComeThroughAndLostCarrierEndsTheCall) {
    line.send("a");
    EXPECT_EQ(waitForKey(b), 'a');
    line.hangUpCaller();
    EXPECT_THROW(waitForKey(b), CarrierLost);
    ASSERT_EQ(hooks.callLog.size(), 1u);
    EXPECT_EQ(hooks.callLog[0].first, 3);
    EXPECT_NE(console.shown.find("\nCarr lost\n"), std::string::npos);
}

TEST_F(KeyWaitTest, BellCrEFromTheCallerIsANetworkNodeEvenMidCommand) {
    int sessions = 0;
    b.hooks.netCallerOnLine = [&](Board&) { ++sessions; };
    b.netBlock.netFlags = NET_ON;
    line.send("ab\a\rE");
    std::string buf;
    EXPECT_EQ(getLine(b, buf, 20, false), 0);
    EXPECT_THROW(getKey(b, true), CarrierLost);
    EXPECT_EQ(sessions, 1);
    ASSERT_FALSE(hooks.callLog.empty());
    EXPECT_EQ(hooks.callLog.back().first, 3);  // the call ends as after a carrier loss: "hung"
}

// The signal BEL CR "E" as the caller's keys arrive, one read at a time, on a board with the network
// on or off: the session starts at the "E" of an unbroken signal and only with the network on.
TEST_F(KeyWaitTest, NetworkSignalOverSeveralReadsOnlyWithTheNetworkOn) {
    struct Case {
        const char* name;
        bool netOn;
        std::vector<std::string> reads;
        int sessions;
    };
    const std::vector<Case> cases = {
        {"split over three reads", true, {"\a", "\r", "E"}, 1},
        {"split after the bell", true, {"x\a", "\rE"}, 1},
        {"another key between bell and CR", true, {"\a", "x", "\r", "E"}, 0},
        {"another key between CR and E", true, {"\a\r", "y", "E"}, 0},
        {"CR E without the bell", true, {"\r", "E"}, 0},
        {"network off", false, {"\a", "\r", "E"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.term.recvWindow = {};
        b.netBlock.netFlags = c.netOn ? NET_ON : 0;
        int sessions = 0;
        b.hooks.netCallerOnLine = [&](Board&) { ++sessions; };
        bool lost = false;
        std::string keys;
        for (const std::string& r : c.reads) {
            for (char ch : r) line.send(std::string(1, ch));
            try {
                for (size_t i = 0; i < r.size(); ++i) keys += static_cast<char>(waitForKey(b));
            } catch (const CarrierLost&) { lost = true; }
        }
        EXPECT_EQ(sessions, c.sessions);
        EXPECT_EQ(lost, c.sessions == 1);
        // Without a session every key reached the board as typed.
        if (c.sessions == 0) { EXPECT_EQ(keys.back(), 'E'); }
    }
}

TEST_F(KeyWaitTest, ControlAFromASysopAsksForANetworkSessionElseIsDropped) {
    line.send("\x01");
    EXPECT_EQ(getKey(b, true), 0);  // an ordinary caller's control-A is a key code 1, dropped
    EXPECT_FALSE(b.forceNetRequest);
    b.call.curUser.userFlags = USER_SYSOP;
    line.send("\x01");
    EXPECT_EQ(waitForKey(b), 0);
    EXPECT_TRUE(b.forceNetRequest);
}

TEST_F(KeyWaitTest, ConsoleHotKeysInModemMode) {
    b.call.loggedIn = true;
    b.call.curUser.userName = "Ann";
    b.term.pushedKey = '?';
    line.send("x");  // the key wait goes on after a hot key that returns nothing
    EXPECT_EQ(waitForKey(b), 'x');
    EXPECT_NE(console.shown.find("\n(Ann)\n"), std::string::npos);

    b.term.pushedKey = 0x13;  // control-S toggles snooping
    line.send("y");
    EXPECT_EQ(waitForKey(b), 'y');
    EXPECT_TRUE(b.call.snoopOff);
    EXPECT_TRUE(b.cfg.flags3 & CFG3_SNOOPOFF);
    EXPECT_NE(console.shown.find("Snoop disabled"), std::string::npos);

    b.term.pushedKey = 0x0B;  // control-K hangs up
    EXPECT_EQ(waitForKey(b), 0);
    EXPECT_FALSE(line.dtr);
}

TEST_F(KeyWaitTest, ConsoleModeTakesTheKeyboardAndControlPGivesItBack) {
    b.term.pushedKey = 0x0C;  // control-L: local mode, the caller sees nothing
    EXPECT_EQ(waitForKey(b), KEY_REDISPLAY);
    EXPECT_TRUE(b.call.consoleMode);
    EXPECT_EQ(b.call.echoMode, ECHO_CONSOLE);
    EXPECT_EQ(hooks.texts, std::vector<int>{69});
    line.send("dropped");
    b.term.pushedKey = 'k';
    EXPECT_EQ(waitForKey(b), 'k');  // console keys are the input now
    b.term.pushedKey = 0x10;
    EXPECT_EQ(waitForKey(b), 0);
    EXPECT_FALSE(b.call.consoleMode);
    EXPECT_EQ(b.call.echoMode, ECHO_BOTH);
    EXPECT_NE(console.shown.find("\nMODEM mode"), std::string::npos);
}

TEST_F(KeyWaitTest, IdleTimeOutAlsoEndsALocalSession) {
    b.call.online = false;
    b.call.consoleMode = true;
    b.modcfg.idleTimeout = 2;
    EXPECT_THROW(waitForKey(b), CarrierLost);
    EXPECT_EQ(hooks.texts, std::vector<int>{70});
    EXPECT_EQ(hooks.callLog.at(0).first, 4);
    EXPECT_EQ(hooks.logouts, std::vector<int>{2});
    EXPECT_FALSE(b.call.consoleMode);
}

// A caller who sits at a prompt is warned before the idle time-out drops him; a key after the
// warning keeps the call, and the next wait warns again.
TEST_F(KeyWaitTest, IdleCallerIsWarnedBeforeTheTimeOut) {
    b.modcfg.idleTimeout = 10;  // one second: the warning half way
    CallerScript caller(line, {{"Are you still there?", "k"}});
    EXPECT_EQ(waitForKey(b), 'k');
    std::string heard = caller.finish();
    EXPECT_NE(heard.find("\aAre you still there? Press a key within 1 second, or the call ends.\r"), std::string::npos)
        << heard;
    EXPECT_TRUE(hooks.texts.empty()) << "the call goes on";

    std::string second = line.receivedDuring([&] { EXPECT_THROW(waitForKey(b), CarrierLost); });
    EXPECT_NE(second.find("Are you still there?"), std::string::npos) << second;
    EXPECT_EQ(hooks.texts, std::vector<int>{70});
}

// A clock that notes every pause of the board, so a test sees when it waited and that it never spun.
class NotingClock final : public Clock {
public:
    LocalTime now() const override { return inner.now(); }
    void pause(int ms) override {
        pauses.push_back(ms);
        inner.advanceMs(ms);
    }
    bool setTime(const LocalTime& t) override { return inner.setTime(t); }
    ManualClock inner{LocalTime{2026, 3, 14, 12, 0, 0, 0, 6}};
    std::vector<int> pauses;
};

// The shipped five minutes at the local console (the board blocks with nothing to wait on, so the
// clock does the waiting): the warning comes at four minutes, one minute before the end, and the wait
// sleeps through both stretches in one pause each.
TEST(IdleWarning, AMinuteBeforeTheFiveMinuteTimeOutWithoutSpinning) {
    struct NotingConsole final : Console {
        explicit NotingConsole(const Clock& c) : clock(c) {}
        void write(std::string_view text) override {
            if (text.find("Are you still there?") != std::string_view::npos) warnedAt = clock.now();
            shown += text;
        }
        const Clock& clock;
        std::string shown;
        LocalTime warnedAt{};
    };
    NotingClock clock;
    NotingConsole console(clock);
    Board b(clock);
    b.console = &console;
    b.call.consoleMode = true;
    b.call.curUser.screenWidth = 80;
    b.modcfg.idleTimeout = 3000;
    std::vector<int> texts;
    b.hooks.showText = [&](Board&, int n) { texts.push_back(n); };

    EXPECT_THROW(waitForKey(b), CarrierLost);
    EXPECT_NE(console.shown.find("Press a key within 60 seconds, or the call ends."), std::string::npos)
        << console.shown;
    EXPECT_EQ(console.warnedAt.minute, 4);
    EXPECT_EQ(console.warnedAt.second, 0);
    EXPECT_EQ(clock.pauses, (std::vector<int>{240000, 60000}));
    EXPECT_EQ(texts, std::vector<int>{70});
    EXPECT_EQ(clock.now().minute, 5);
}

// The caller's keys collect in the audit file's buffer instead of costing a write each, and go to the
// file two seconds after the first of them: a wait with nothing else to do wakes for that.
TEST(AuditFile, HeldKeysReachTheFileTwoSecondsOnThoughNothingElseHappens) {
    TempDir dir;
    NotingClock clock;
    struct AuditConsole final : Console {
        explicit AuditConsole(const Board& b) : board(b) {}
        void write(std::string_view text) override {
            if (text.find("Are you still there?") != std::string_view::npos) atWarning = readText(auditFileName(board));
        }
        const Board& board;
        std::string atWarning = "(no warning)";
    };
    Board b(clock);
    AuditConsole console(b);
    b.console = &console;
    b.call.consoleMode = true;
    b.call.curUser.screenWidth = 80;
    b.modcfg.idleTimeout = 600;  // the warning at 30 seconds
    openAuditFile(b);
    auditKey(b, 'a');
    auditKey(b, '\r');
    EXPECT_EQ(readText(auditFileName(b)), "") << "held, not written a key at a time";
    EXPECT_THROW(waitForKey(b), CarrierLost);
    EXPECT_EQ(clock.pauses.at(0), 2000);
    EXPECT_EQ(console.atWarning, "a\n");
}

TEST_F(KeyWaitTest, RingsMoreThanTenSecondsApartCountAsFirstRings) {
    b.call.online = false;
    b.modcfg.ringString = "RING";
    b.modcfg.ringsToAnswer = 3;
    auto ring = [&] {
        line.send("RING");
        bool answer = false;
        for (int i = 0; i < 4; ++i) answer = ringCheck(b);
        return answer;
    };
    EXPECT_FALSE(ring());
    clock.advanceMs(12000);
    EXPECT_FALSE(ring());
    EXPECT_EQ(b.term.ringCount, 1);  // counted again from one
    clock.advanceMs(3000);
    EXPECT_FALSE(ring());
    clock.advanceMs(3000);
    EXPECT_TRUE(ring());
}

// Calls one after another, each its own rings: the count starts again with every call, so the 256th
// of calls that come back to back (a few milliseconds apart, as from a scanner) is answered at its
// first ring like the others, and a call right after one answered at its third ring is not answered
// at its first.
TEST_F(KeyWaitTest, EachCallCountsItsOwnRings) {
    b.call.online = false;
    b.modcfg.ringString = "RING";
    auto ring = [&](int msToNext = 1000) {
        line.send("RING");
        bool answer = false;
        for (int i = 0; i < 4; ++i) answer = ringCheck(b) || answer;
        clock.advanceMs(msToNext);
        return answer;
    };
    b.modcfg.ringsToAnswer = 1;
    for (int call = 1; call <= 300; ++call) ASSERT_TRUE(ring(2)) << "call " << call;
    clock.advanceMs(20000);
    b.modcfg.ringsToAnswer = 3;
    EXPECT_FALSE(ring());
    EXPECT_FALSE(ring());
    EXPECT_TRUE(ring());
    EXPECT_FALSE(ring());  // the next call's first ring
    EXPECT_FALSE(ring());
    EXPECT_TRUE(ring());
}

TEST_F(KeyWaitTest, CaptureFileIsNamedByPort) {
    b.cfg.comPort = 2;
    EXPECT_EQ(auditFileName(b), "audit.002");
    b.cfg.comPort = kNoComPort;
    EXPECT_EQ(auditFileName(b), "audit.con");
}

}  // namespace

}  // namespace vlmr
