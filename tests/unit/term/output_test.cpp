/*
 * Runs the board's output routines against a caller on a socket pair and compares the exact bytes
 * that reach him. A test sets fields of b.call and b.cfg, makes an output call, then takes the
 * bytes with line.received(), which returns only what came since it was last asked. Caller and
 * board share one thread, so a key meant for a pause must be sent before the call that pauses.
 * Column, line count and output state stay in b.call from one call to the next, so a loop over
 * cases sets back what its cases depend on.
 */
#include <gtest/gtest.h>

#include "core/exit.h"
#include "term/carrier.h"
#include "term/keywait.h"
#include "term/output.h"
#include "tests/unit/term/termfixture.h"

namespace vlmr {

namespace {

class OutputTest : public TermTest {};

// The last column stays free: at width 40 a line holds 39 characters, so 45 x's split into 39 and
// 6. The break is a bare carriage return because this user has no linefeed flag.
TEST_F(OutputTest, LongWordBreaksAtTheLastColumnAndContinues) {
    b.call.curUser.screenWidth = 40;
    putText(b, std::string(45, 'x'));
    EXPECT_EQ(line.received(), std::string(39, 'x') + "\r" + std::string(6, 'x'));
    EXPECT_EQ(b.call.crtColumn, 6);
}

// "the quick brown " fills 16 columns and "fox" would end at 19, one short of the width, yet it
// already moves down. The blank before it stays on the old line.
TEST_F(OutputTest, WordsWrapBeforeTheWordThatWouldNotFit) {
    b.call.curUser.screenWidth = 20;
    b.call.curUser.userFlags = USER_LINEFEEDS;
    putText(b, "the quick brown fox jumps");
    EXPECT_EQ(line.received(), "the quick brown \r\nfox jumps");
}

// A stored \n followed by a word becomes a blank, while one followed by a blank also ends the
// line. With firstMargin 3 the new line opens with four blanks, three for the margin and one from
// the text. In "one\n\ntwo" the first \n gives the blank and the second the line end; \f ends the
// line with no blank.
TEST_F(OutputTest, StoredLineFeedsFlowAndABlankAfterOneStartsAParagraph) {
    struct Case {
        const char* text;
        uint8_t firstMargin;
        const char* sent;
    } cases[] = {
        {"hello\nworld", 0, "hello world"},        {"hello\n world", 0, "hello \r world"},
        {"hello\n world", 3, "hello \r    world"}, {"one\n\ntwo", 0, "one \rtwo"},
        {"para\fnext", 0, "para\rnext"},
    };
    for (const Case& c : cases) {
        // The column and last character left by the previous case would otherwise steer wrapping
        // and blanks in this one.
        b.call.crtColumn = 0;
        b.call.lastChar = ' ';
        b.call.firstMargin = c.firstMargin;
        putText(b, c.text);
        EXPECT_EQ(line.received(), c.sent) << c.text;
    }
}

TEST_F(OutputTest, LineEndSendsNullsAndLinefeedsAsTheCallerWants) {
    b.call.curUser.nulls = 5;
    endLine(b);
    // The length is given because a string built from the literal alone would stop at the first
    // null. The nulls follow the carriage return directly, and a linefeed comes after them.
    EXPECT_EQ(line.received(), std::string("\r\0\0\0\0\0", 6));
    b.call.curUser.userFlags = USER_LINEFEEDS;
    endLine(b);
    EXPECT_EQ(line.received(), std::string("\r\0\0\0\0\0\n", 7));
}

// On ANSI the cursor sequence starts at margin 6; margin 5 still gets five blanks. Without ANSI
// blanks are used even for 10. Either way crtColumn must equal the margin, as wrapping counts from
// there.
TEST_F(OutputTest, MarginIsReachedWithTheCursorSequenceOnAnsiAndBlanksOtherwise) {
    struct Case {
        uint8_t termType, margin;
        std::string after;
    } cases[] = {
        {1, 10, "\x1b[10`"},
        {1, 6, "\x1b[6`"},
        {1, 5, "     "},
        {0, 10, std::string(10, ' ')},
    };
    for (const Case& c : cases) {
        b.call.curUser.termType = c.termType;
        b.call.leftMargin = c.margin;
        endLine(b);
        EXPECT_EQ(line.received(), "\r" + c.after) << int(c.termType) << " " << int(c.margin);
        EXPECT_EQ(b.call.crtColumn, c.margin);
    }
}

TEST_F(OutputTest, PagePauseAfterAFullPageEnterGivesOneMoreLine) {
    b.call.curUser.screenHeight = 3;
    b.cfg.morePrompt = "More";
    for (int i = 1; i <= 6; ++i) {
        printOut(b, "L%d", i);
        // keys typed during output are output keys; these arrive while the board waits at the pause
        if (i == 3) line.send("\r");
        // A key other than Enter grants a whole new page, so the count starts again from zero.
        if (i == 4) line.send("x");
        endLine(b);
    }
    // pause after L3 (a full page), after L4 (Enter gave one line); a full page again is L5 to L7
    std::string erase = "\r    \r";
    // Without ANSI the prompt is wiped by overwriting: the four blanks match the length of "More".
    EXPECT_EQ(line.received(), "L1\rL2\rL3\rMore" + erase + "L4\rMore" + erase + "L5\rL6\r");
    // L5 and L6 have used two of the page's three lines, so no third pause has come.
    EXPECT_EQ(b.call.lineCount, 2);
}

// A page of one line pauses at the first line end. With no prompt text there is nothing to erase,
// so only the bell follows the carriage return, and the pause must still take the key.
TEST_F(OutputTest, EmptyPagePromptRingsTheBellAndStillWaits) {
    b.call.curUser.screenHeight = 1;
    putText(b, "L1");
    line.send("x");
    endLine(b);
    EXPECT_EQ(line.received(), "L1\r\a");
    EXPECT_FALSE(line.status().charWaiting);
    EXPECT_EQ(b.call.lineCount, 0);
}

// The output state picks the normal or priority pair and the expert flag picks within it. On ANSI
// the prompt is erased with a carriage return and clear-to-end-of-line instead of blanks.
TEST_F(OutputTest, PagePromptIsChosenByStateAndExpertAndErasedOnAnsi) {
    b.cfg.morePrompt = "M0";
    b.cfg.morePromptExpert = "M1";
    b.cfg.morePromptPriority = "M2";
    b.cfg.morePromptPriorityExpert = "M3";
    b.call.curUser.screenHeight = 1;
    b.call.curUser.termType = 1;
    struct Case {
        uint8_t state;
        bool expert;
        const char* prompt;
    } cases[] = {
        {OUT_NORMAL, false, "M0"}, {OUT_NORMAL, true, "M1"}, {OUT_PRIORITY, false, "M2"}, {OUT_PRIORITY, true, "M3"}};
    for (const Case& c : cases) {
        b.call.outputState = c.state;
        b.call.curUser.userFlags = c.expert ? USER_EXPERT : 0;
        line.send("x");
        endLine(b);
        EXPECT_EQ(line.received(), std::string("\r") + c.prompt + "\r\x1b[K");
    }
}

// The return value tells the printing code to abandon its text, so it is true for stop and next.
// Jump returns false because the text must still be scanned for the next paragraph. Under
// OUT_PRIORITY these keys change nothing.
TEST_F(OutputTest, OutputKeysChangeTheStateExceptWhileUninterruptible) {
    struct Case {
        int key;
        uint8_t before;
        bool abandon;
        uint8_t after;
    } cases[] = {
        {'s', OUT_NORMAL, true, OUT_STOP},         {0x03, OUT_NORMAL, true, OUT_STOP},
        {'n', OUT_NORMAL, true, OUT_NEXT},         {0x0F, OUT_NORMAL, true, OUT_NEXT},
        {'j', OUT_NORMAL, false, OUT_JUMP},        {0x0E, OUT_NORMAL, false, OUT_JUMP},
        {'x', OUT_NORMAL, false, OUT_NORMAL},      {'S', OUT_PRIORITY, false, OUT_PRIORITY},
        {0x03, OUT_PRIORITY, false, OUT_PRIORITY}, {'N', OUT_PRIORITY, false, OUT_PRIORITY},
        {'J', OUT_PRIORITY, false, OUT_PRIORITY},
    };
    for (const Case& c : cases) {
        b.call.outputState = c.before;
        EXPECT_EQ(handleOutputKey(b, c.key), c.abandon) << c.key;
        EXPECT_EQ(b.call.outputState, c.after) << c.key;
    }
}

TEST_F(OutputTest, PauseKeyWaitsForAnotherEvenWhenUninterruptible) {
    b.call.outputState = OUT_PRIORITY;
    b.call.lineCount = 7;
    // Sent first, since handleOutputKey does not return from a pause until it has a key.
    line.send("k");
    EXPECT_FALSE(handleOutputKey(b, 'P'));
    // A pause starts a new page, so the 7 lines already counted are forgotten.
    EXPECT_EQ(b.call.lineCount, 0);
    EXPECT_FALSE(line.status().charWaiting);  // the pause took the key

    // stop typed at the pause stops the output; D from an aide asks for a delete
    b.call.outputState = OUT_NORMAL;
    line.send("s");
    // The key that ends the pause is itself treated as an output key, so its stop comes back
    // through this return value.
    EXPECT_TRUE(handleOutputKey(b, 0x13));
    EXPECT_EQ(b.call.outputState, OUT_STOP);
    b.call.outputState = OUT_NORMAL;
    line.send("d");
    EXPECT_FALSE(handleOutputKey(b, 'p'));
    // Without the aide flag D merely ends the pause.
    EXPECT_FALSE(b.call.deleteRequest);
    b.call.curUser.userFlags = USER_AIDE;
    line.send("d");
    EXPECT_FALSE(handleOutputKey(b, 'p'));
    EXPECT_TRUE(b.call.deleteRequest);
}

// The key is waiting before the text starts, yet the first word and its blank still go out.
// OUT_STOP then lasts beyond this call: later text is swallowed until the state is set back.
TEST_F(OutputTest, StopTypedDuringOutputEndsTheText) {
    line.send("s");
    putText(b, "one two three four");
    EXPECT_EQ(line.received(), "one ");
    EXPECT_EQ(b.call.outputState, OUT_STOP);
    putText(b, "more");
    EXPECT_EQ(line.received(), "");
}

// Keys that are not output keys are the caller typing ahead: they are kept, in order, for the next key
// wait, in normal output and while a prompt is shown, and an output key among them still acts.
TEST_F(OutputTest, KeysTypedDuringOutputAreKeptForTheNextAnswer) {
    for (uint8_t state : {OUT_NORMAL, OUT_PRIORITY}) {
        SCOPED_TRACE(int(state));
        b.call.outputState = state;
        line.send(".h\r");
        putText(b, "Extended command: ");
        EXPECT_EQ(line.received(), "Extended command: ");
        EXPECT_EQ(waitForKey(b), '.');
        EXPECT_EQ(waitForKey(b), 'h');
        EXPECT_EQ(waitForKey(b), '\r');
    }
    // The loop ends in OUT_PRIORITY, where the stop key would have no effect.
    b.call.outputState = OUT_NORMAL;
    line.send("gs");
    putText(b, "one two three");
    EXPECT_EQ(b.call.outputState, OUT_STOP) << "the stop key acts although a key came before it";
    EXPECT_EQ(waitForKey(b), 'g');
}

// The newline followed by a blank marks the paragraph. The jump ends there, so the line end and
// the blank are sent again as normal output.
TEST_F(OutputTest, JumpSkipsToTheNextParagraph) {
    b.call.outputState = OUT_JUMP;
    putText(b, "skipped words\n next");
    EXPECT_EQ(line.received(), "\r next");
    EXPECT_EQ(b.call.outputState, OUT_NORMAL);
}

TEST_F(OutputTest, ConsoleOnlyEchoKeepsTheCallerOutAndFormFeedsShowAsLineFeeds) {
    b.call.echoMode = ECHO_CONSOLE;
    b.call.consoleMode = true;
    putLine(b, "local");
    EXPECT_EQ(line.received(), "");
    EXPECT_EQ(console.shown, "local\n");
    // Unlike line.received(), the captured console text keeps growing until it is cleared.
    console.shown.clear();
    b.call.echoMode = ECHO_BOTH;
    b.call.consoleMode = false;
    b.call.snoopOff = true;
    putText(b, "hidden");
    EXPECT_EQ(line.received(), "hidden");
    EXPECT_EQ(console.shown, "");
}

// In the file a line end is \n, not the carriage return a caller gets, and the left margin is
// written as two blanks.
TEST_F(OutputTest, PrintFileTakesTheOutputInsteadOfTheScreen) {
    b.call.printFile = openFile("print.txt", "wb", Share::None);
    b.call.leftMargin = 2;
    putLine(b, "to file");
    b.call.printFile.close();
    EXPECT_EQ(readText("print.txt"), "to file\n  ");
    EXPECT_EQ(line.received(), "");
}

// 256 characters are too many for either routine, and the different codes tell which of the two
// crashed.
TEST_F(OutputTest, OverlongFormattedOutputCrashes) {
    try {
        printOut(b, "%s", std::string(256, 'a'));
        FAIL();
    } catch (const CrashRequest& c) { EXPECT_EQ(c.code, 0x0B01); }
    try {
        printOutLine(b, "%s", std::string(256, 'a'));
        FAIL();
    } catch (const CrashRequest& c) { EXPECT_EQ(c.code, 0x0B02); }
}

TEST_F(OutputTest, TimeLeftShowsUnderFiveMinutesAndEndsTheCallAtZero) {
    // The percent sign shows that the fetched text is appended as it is and not read as a format.
    b.hooks.fetchText = [](Board&, int n) { return n == 95 ? std::string(" (hurry, 100%)") : std::string(); };
    b.call.callLimit = 10;
    startTimer(clock, b.call.callTimer, 600);
    showTimeLeft(b, false);
    EXPECT_EQ(line.received(), "");
    showTimeLeft(b, true);
    EXPECT_EQ(line.received(), "Time left: 10:00\r");
    // 301 of the 600 seconds pass, leaving 299, which is 4:59 and just under the five-minute
    // limit.
    clock.advanceMs(1000 * (600 - 299));
    showTimeLeft(b, false);
    EXPECT_EQ(line.received(), "Time left: 4:59 (hurry, 100%)\r");
    clock.advanceMs(1000 * 299);
    // Nothing is left now, so text 94 is shown and the call ends by exception, with the log
    // entries and logout already made.
    EXPECT_THROW(showTimeLeft(b, false), CarrierLost);
    EXPECT_EQ(hooks.texts, std::vector<int>{94});
    ASSERT_EQ(hooks.callLog.size(), 2u);  // "excd", then "hung" from the carrier loss
    EXPECT_EQ(hooks.callLog[0].first, 7);
    EXPECT_EQ(hooks.callLog[1].first, 3);
    EXPECT_EQ(hooks.logouts, std::vector<int>{2});
}

TEST_F(OutputTest, RoomPromptShowsStatusLinesHintAndRoomName) {
    b.call.loggedIn = true;
    b.call.curUser.userName = "Ann";
    b.call.roombuf.name = "Lobby";
    roomPrompt(b);
    EXPECT_EQ(line.received(), "\r(Ann)\rLobby> ");
    // The hook only records the number, so text 131 is missing from the bytes compared above.
    EXPECT_EQ(hooks.texts, std::vector<int>{131});
    EXPECT_EQ(b.call.outputState, OUT_NORMAL);
}

}  // namespace

}  // namespace vlmr
