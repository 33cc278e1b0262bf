// The caller's terminal as his terminal program reports it: the type rule, and how a report becomes
// the caller's settings, at once and when it changes during the call.
#include <gtest/gtest.h>

#include "term/callerterminal.h"
#include "term/keywait.h"
#include "tests/unit/term/termfixture.h"

namespace vlmr {

namespace {

TEST(CallerTerminal, WhichReportedTypesAreAnsi) {
    struct Case {
        const char* type;
        bool ansi;
    } cases[] = {
        {"xterm", true},
        {"XTERM-256COLOR", true},
        {"ansi", true},
        {"ANSI-BBS", true},
        {"vt100", true},
        {"VT102", true},
        {"vt220", true},
        {"vt320-w", true},
        {"vt525", true},
        {"linux", true},
        {"screen.xterm-256color", true},
        {"tmux-256color", true},
        {"rxvt-unicode", true},
        {"putty", true},
        {"vt52", false},
        {"vt", false},
        {"vtx100", false},
        {"dumb", false},
        {"tty33", false},
        {"unknown", false},
        {"network-virtual-terminal", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ansiTerminalType(c.type), c.ansi) << c.type;
}

class CallerTerminalTest : public TermTest {};

TEST_F(CallerTerminalTest, ReportBecomesTheCallersSettings) {
    struct Case {
        TerminalInfo told;
        uint8_t widthBefore, heightBefore, typeBefore;
        uint8_t width, height, type;
    } cases[] = {
        {{100, 40, "xterm"}, 80, 24, 0, 100, 40, 1},
        {{300, 200, "vt52"}, 80, 24, 1, 132, 66, 0},  // into the ranges the board asks for
        {{5, 3, ""}, 80, 24, 1, 20, 10, 1},           // no type told: the caller's own stays
        {{90, 30, ""}, 80, 0, 0, 90, 0, 0},           // no page pauses stays no page pauses
        {{0, 0, "ansi"}, 72, 20, 0, 72, 20, 1},       // no window told: the caller's own stays
        {{}, 72, 20, 1, 72, 20, 1},
    };
    for (const Case& c : cases) {
        UserRecord& u = b.call.curUser;
        u.screenWidth = c.widthBefore;
        u.screenHeight = c.heightBefore;
        u.termType = c.typeBefore;
        line.terminal = c.told;
        applyReportedTerminal(b);
        EXPECT_EQ(u.screenWidth, c.width) << c.told.width;
        EXPECT_EQ(u.screenHeight, c.height) << c.told.height;
        EXPECT_EQ(u.termType, c.type) << c.told.type;
    }
}

TEST_F(CallerTerminalTest, KeyWaitFollowsAWindowResizedDuringTheCall) {
    UserRecord& u = b.call.curUser;
    u.screenHeight = 24;
    line.terminal = {100, 40, "xterm"};
    line.send("a");
    EXPECT_EQ(waitForKey(b), 'a');
    EXPECT_EQ(u.screenWidth, 100);
    EXPECT_EQ(u.screenHeight, 40);
    EXPECT_EQ(u.termType, 1);

    u.screenWidth = 60;  // the caller sets his width himself: it stands until the window changes
    line.send("b");
    EXPECT_EQ(waitForKey(b), 'b');
    EXPECT_EQ(u.screenWidth, 60);

    line.terminal.width = 120;
    line.send("c");
    EXPECT_EQ(waitForKey(b), 'c');
    EXPECT_EQ(u.screenWidth, 120);

    b.call.online = false;  // nobody on the line: nothing reported
    EXPECT_EQ(reportedTerminal(b), TerminalInfo{});
}

}  // namespace

}  // namespace vlmr
