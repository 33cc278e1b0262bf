// The Read menu's "Call log" and "Status" commands, shown to a caller on a real socket-pair line.
#include <gtest/gtest.h>

#include "calllog/calllog.h"
#include "commands/calllogcommands.h"
#include "core/board.h"
#include "formats/userrecord.h"
#include "msgs/msgring.h"
#include "tests/support/callerboard.h"

namespace vlmr {

namespace {

// Every test starts from the same fixed clock, 14 March 2026 at 9:05, so expected dates can be
// written out as literal text.
struct CallLogCommandTest : ::testing::Test, CallerBoard {
    CallLogCommandTest() : CallerBoard(LocalTime{2026, 3, 14, 9, 5, 0, 0, 6}) {}

    void SetUp() override {
        b.cfg.flags = CFG_CALLLOG;
        b.cfg.callLogSize = 8;
        b.cfg.systemName = "Testing Board";
        ASSERT_TRUE(createCallLog("calllog.sys", 8).ok());
        b.callLogFile = openFile("calllog.sys", "r+b", Share::DenyNone);
        // Six entries go into a log created for 8. The carrier entry "240" comes before Alice's
        // login, and the caller's listing is expected to show that speed as "at 2400.".
        writeCallLog(b, LogKind::BroughtUp);
        writeCallLog(b, LogKind::Carrier, "240");
        writeCallLog(b, LogKind::Login, "Alice");
        writeCallLog(b, LogKind::Logout, "");
        writeCallLog(b, LogKind::Carrier, "");
        writeCallLog(b, LogKind::Login, "Bob");
    }

    // Sets the session fields directly and writes no log entry, so Alice and Bob stay the only
    // logins in the log. Slot 7 is what the status test later expects in "Carol (7)".
    void logIn(uint16_t flags) {
        b.call.loggedIn = true;
        b.call.curUser.userName = "Carol";
        b.call.curUser.userFlags = USER_INUSE | flags;
        b.call.curLogSlot = 7;
    }
};

}  // namespace

TEST_F(CallLogCommandTest, ACallerSeesTheLoginsNewestFirst) {
    std::string out = line.receivedDuring([&] { callLogCommand(b); });
    size_t bob = out.find("Bob login");
    size_t alice = out.find("Alice login");
    // Both names must be found before their positions are compared: npos is the largest size_t, so
    // a missing Alice would otherwise satisfy the less-than check.
    ASSERT_NE(bob, std::string::npos) << out;
    ASSERT_NE(alice, std::string::npos) << out;
    EXPECT_LT(bob, alice) << "newest first";
    EXPECT_NE(out.find("14-Mar-26  9:05 on console."), std::string::npos) << out;
    EXPECT_NE(out.find("at 2400."), std::string::npos) << out;
    EXPECT_EQ(out.find("brought up"), std::string::npos) << "only logins for a caller who is not an aide";
}

TEST_F(CallLogCommandTest, AnAideChoosesVerboseOrShort) {
    logIn(USER_AIDE);
    // The key is sent before the command starts, so it is already on the line when the command
    // asks for a choice.
    line.send("v");
    std::string out = line.receivedDuring([&] { callLogCommand(b); });
    EXPECT_NE(out.find(" Verbose"), std::string::npos) << out;
    EXPECT_NE(out.find("Vellmor brought up"), std::string::npos) << out;
    EXPECT_NE(out.find("carr"), std::string::npos) << out;

    line.send("x");
    out = line.receivedDuring([&] { callLogCommand(b); });
    EXPECT_NE(out.find("Verbose or Short"), std::string::npos) << out;
    EXPECT_EQ(out.find("login"), std::string::npos) << "another key ends the command";
}

TEST_F(CallLogCommandTest, WithoutACallLogItSaysSo) {
    // Clears CFG_CALLLOG but leaves the log file open and filled, so the flag alone has to stop
    // the listing.
    b.cfg.flags = 0;
    // Sizing the table to 148 entries makes index 78 valid to assign.
    b.texts.assign(148, "");
    b.texts[78] = "No call log here.";
    std::string out = line.receivedDuring([&] { callLogCommand(b); });
    EXPECT_NE(out.find("No call log here."), std::string::npos) << out;
    EXPECT_EQ(out.find("login"), std::string::npos) << out;
}

TEST_F(CallLogCommandTest, StatusShowsTheBoardAndTheCaller) {
    ASSERT_TRUE(createEmptyRing("vlmrmsg.sys", 80).ok());
    ASSERT_TRUE(createEmptyRing("vlmrmail.sys", 160).ok());
    b.msgFile = openFile("vlmrmsg.sys", "r+b", Share::DenyNone);
    b.mailFile = openFile("vlmrmail.sys", "r+b", Share::DenyNone);
    // Runs once both ring files are open; the empty rings must then report an average length of 0.
    refreshHeaders(b);
    b.callerNumber = 1234;
    b.cfg.roomSlots = 50;
    b.cfg.logSlots = 300;
    logIn(USER_NETPRIV);
    b.call.curUser.ldCredits = 3;
    std::string out = line.receivedDuring([&] { statusCommand(b); });
    // The sizes 80 and 160 given to the rings should read as 10k and 20k, and 1234 gains a comma.
    // EXPECT lets the loop go on, so one run reports every missing phrase.
    for (const char* expected :
         {"This is Testing Board, running Vellmor version 2.19(0)", "Current date/time: 14-Mar-26 9:05",
          "System up time 0:00", "1,234 calls to date", "Logged in as Carol (7)", "You have net privs, 3 LD credits",
          "0 messages, average length 0 bytes", "10k message space, 20k mail space, 50 room slots, 300 entry log"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

}  // namespace vlmr
