/*
 * Sends keys down a test line, lets the board's input routines take them, and compares the result
 * with the bytes the caller gets back. Most tests queue the keys before the call; where several
 * prompts follow one another, a CallerScript holds each answer until its prompt has come.
 * line.received() hands over only what arrived since it was last called, so a bare call drops
 * output that the next check must not see. The tests build up from single keys through getLine and
 * editLine to the routines that ask a whole question.
 */
#include <gtest/gtest.h>

#include "term/input.h"
#include "term/output.h"
#include "tests/unit/term/termfixture.h"

namespace vlmr {

namespace {

class InputTest : public TermTest {};

// A result of 0 means the key is dropped. Carriage return becomes the line feed that ends a line,
// while a typed line feed is dropped, so a terminal sending both ends the line once.
TEST_F(InputTest, TranslationTableFoldsLineEndsAndDropsUnusedControls) {
    struct Case {
        int in, out;
    } cases[] = {{'a', 'a'}, {0x0D, 0x0A}, {0x0A, 0},    {0x7F, 0x08}, {0x03, 0x03}, {0x17, 0x17}, {0x1B, 0x1B},
                 {0x01, 0},  {0x07, 0},    {0x80, 0x80}, {0xFE, 0xFE}, {0xFF, 0},    {0x10, 0x10}, {0x12, 0x12}};
    for (const Case& c : cases) EXPECT_EQ(translateKey(c.in), c.out) << c.in;
}

// A size of 20 leaves room for 19 characters. The twentieth "a" vanishes without echo, and the
// carriage return still ends the line.
TEST_F(InputTest, FieldTakesOneLessThanItsSizeAndNeitherEchoesNorStoresMore) {
    std::string buf;
    line.send(std::string(20, 'a') + "\r");
    EXPECT_EQ(getLine(b, buf, 20, false), 0);
    EXPECT_EQ(buf, std::string(19, 'a'));
    EXPECT_EQ(line.received(), std::string(19, 'a') + "\r");
}

TEST_F(InputTest, LineEditingKeys) {
    // The first literal is split after \x7f because a hex escape takes in all hex digits that
    // follow, and "c" is one.
    struct Case {
        const char* typed;
        const char* result;
    } cases[] = {
        {"ab\x7f"
         "c\r",
         "ac"},                                  // DEL acts as backspace
        {"a\nb\r", "ab"},                        // a typed line feed is ignored
        {"copy the file  \x17\r", "copy the "},  // control-W takes the blanks and the word
        {"gone\x15kept\r", "kept"},              // control-U clears the line
        {"x\x01y\r", "xy"},                      // other control keys are dropped
    };
    for (const Case& c : cases) {
        std::string buf;
        line.send(c.typed);
        EXPECT_EQ(getLine(b, buf, 40, false), 0) << c.typed;
        EXPECT_EQ(buf, c.result) << c.typed;
        line.received();
    }
}

// The first backspace moves onto the "b", the blank wipes it and the second backspace puts the
// cursor back there.
TEST_F(InputTest, EraseSendsBackspaceBlankBackspace) {
    std::string buf;
    line.send("ab\b\r");
    getLine(b, buf, 40, false);
    EXPECT_EQ(line.received(), "ab\b \b\r");
}

TEST_F(InputTest, TwoBackspacesOnAnEmptyLineBackOutAndControlCAborts) {
    std::string buf;
    line.send("\b\b");
    EXPECT_EQ(getLine(b, buf, 20, false), -1);
    line.send("ab\x03");
    EXPECT_EQ(getLine(b, buf, 20, false), -2);
    // This reads the output of both calls: backing out with two backspaces sent nothing at all.
    EXPECT_EQ(line.received(), "ab^C\r");
}

TEST_F(InputTest, HelpMarkAndRedisplayEndTheLineAndStayInTheBuffer) {
    std::string buf;
    // With the last argument true the question mark itself ends the line, so no carriage return is
    // sent; with false, below, it is an ordinary character.
    line.send("lob?");
    EXPECT_EQ(getLine(b, buf, 20, true), 0);
    EXPECT_EQ(buf, "lob?");
    buf.clear();
    line.send("a?b\r");
    EXPECT_EQ(getLine(b, buf, 20, false), 0);
    EXPECT_EQ(buf, "a?b");
}

// A prompt in lower case gets "Enter " before it, and one starting with a capital is shown as it
// stands. The control-C hint needs EDIT_ABORT and a caller without USER_EXPERT.
TEST_F(InputTest, PromptIsCasedAndTellsNonExpertsAboutControlC) {
    struct Case {
        const char* prompt;
        int options;
        uint16_t flags;
        const char* shown;
    } cases[] = {
        {"name", EDIT_ECHO, 0, "\rEnter name: "},
        {"Name", EDIT_ECHO, 0, "\rName: "},
        {"name", EDIT_ECHO | EDIT_ABORT, 0, "\rEnter name (Ctrl-C to abort): "},
        {"name", EDIT_ECHO | EDIT_ABORT, USER_EXPERT, "\rEnter name: "},
    };
    for (const Case& c : cases) {
        b.call.curUser.userFlags = c.flags;
        std::string buf;
        line.send("x\r");
        EXPECT_EQ(editLine(b, c.prompt, buf, 20, c.options), 0);
        EXPECT_EQ(line.received(), std::string(c.shown) + "x\r") << c.prompt;
    }
}

// The answer goes on its own line only when the longest answer would not fit beside the prompt.
TEST_F(InputTest, AnswerGoesOnItsOwnLineOnlyWhenItWouldNotFit) {
    // The longest answer counts, not the one typed, which is "x" each time. It is one less than
    // size: for "Directory", 27 columns with the hint, 2 for ": " and 63 for the answer make 92,
    // too many for 80, so the line breaks before the colon.
    struct Case {
        uint8_t width;
        const char* prompt;
        size_t size;
        int options;
        const char* shown;
    } cases[] = {
        // the new user's confirmation: 50 columns, ": " and 19 characters end in column 71 of 80
        {80, "Re-enter new password to confirm", 20, EDIT_ECHO | EDIT_ABORT,
         "\rRe-enter new password to confirm (Ctrl-C to abort): x\r"},
        // 28 columns, ": " and 9 characters: 39, the last column a line of 40 takes
        {40, "a rather long question", 10, EDIT_ECHO, "\rEnter a rather long question: x\r"},
        // one more and the answer would run into the last column
        {40, "a rather long question!", 10, EDIT_ECHO, "\rEnter a rather long question!\r: x\r"},
        {80, "Directory", 64, EDIT_ECHO | EDIT_ABORT, "\rDirectory (Ctrl-C to abort)\r: x\r"},
    };
    for (const Case& c : cases) {
        b.call.curUser.screenWidth = c.width;
        std::string buf;
        line.send("x\r");
        editLine(b, c.prompt, buf, c.size, c.options);
        EXPECT_EQ(line.received(), c.shown) << c.prompt;
    }
}

TEST_F(InputTest, StarEchoForPasswordsAndNoCapture) {
    b.call.auditFile = openFile("audit.000", "wb", Share::None);
    std::string pw;
    line.send("Secret\r");
    // With the last argument false, each key is echoed as a star and kept out of the audit file.
    EXPECT_EQ(askString(b, "Password", pw, 20, false), 1);
    EXPECT_EQ(pw, "Secret");
    EXPECT_EQ(line.received(), "\rPassword (Ctrl-C to abort): ******\r");
    EXPECT_EQ(b.call.echoMode, ECHO_BOTH);  // restored
    std::string name;
    line.send("  Ann   Lee \r");
    EXPECT_EQ(askString(b, "Name", name, 30, true), 1);
    // The stored name loses its outer blanks and each inner run shrinks to one, while the audit
    // file below keeps the keys as typed.
    EXPECT_EQ(name, "Ann Lee");
    // Closed before it is read back, so that text still held in a buffer reaches the file.
    b.call.auditFile.close();
    EXPECT_EQ(readText("audit.000"), "  Ann   Lee \n");
}

TEST_F(InputTest, ControlCAbortsAndRedisplayShowsThePromptAgain) {
    std::string buf;
    line.send("ab\x03");
    EXPECT_EQ(editLine(b, "Name", buf, 20, EDIT_ECHO | EDIT_ABORT), KEY_ABORTED);
    line.received();
    // Control-R shows the prompt again with the "ab" typed so far, and the "c" then adds to it.
    // The literal is split to keep "c" out of the hex escape.
    line.send(
        "ab\x12"
        "c\r");
    EXPECT_EQ(editLine(b, "Name", buf, 20, EDIT_ECHO), 0);
    EXPECT_EQ(buf, "abc");
    EXPECT_EQ(line.received(), "\rName: ab\rName: abc\r");
}

TEST_F(InputTest, AskNumberKeepsAskingUntilTheAnswerIsInBounds) {
    // Each wrong answer brings its own message and another try: 0 is below 1, "12a" is not a
    // number, 11 is above 10, and 7 is taken.
    CallerScript caller(line, {{"Enter number (Ctrl-C to abort): ", "0\r"},
                               {"Must be at least 1.\r", "12a\r"},
                               {"Digits only.\r", "11\r"},
                               {"Must be no more than 10.\r", "7\r"}});
    EXPECT_EQ(askNumber(b, "number", 1, 10), 7);
    caller.finish();
    // Without a usual answer, Enter alone counts as giving up.
    line.send("\r");
    EXPECT_EQ(askNumber(b, "Number", 1, 10), KEY_ABORTED);
    line.received();
    // -3 lies within -5 to 10 but is still refused, so negative bounds cannot be reached from the
    // keyboard.
    CallerScript minus(line, {{"abort): ", "-3\r"}, {"Digits only.\r", "\x03"}});
    EXPECT_EQ(askNumber(b, "Number", -5, 10), KEY_ABORTED);  // a minus sign cannot be typed
    minus.finish();

    // With a usual answer, Enter alone takes it; control-C still aborts, and a typed answer wins.
    line.send("\r");
    // The fifth argument is the usual answer, returned when the line is empty.
    EXPECT_EQ(askNumber(b, "screen width (usually 80)", 20, 132, 80), 80);
    line.send("\x03");
    EXPECT_EQ(askNumber(b, "screen width (usually 80)", 20, 132, 80), KEY_ABORTED);
    line.send("100\r");
    EXPECT_EQ(askNumber(b, "screen width (usually 80)", 20, 132, 80), 100);
}

TEST_F(InputTest, AskYesNoIgnoresQuitUnlessAllowed) {
    // Where quitting is not allowed, "q" is passed over like "x", without echo, and the "n"
    // decides.
    line.send("qxn");
    EXPECT_EQ(askYesNo(b, false, "Delete %s", "it"), 0);
    EXPECT_EQ(line.received(), "\rDelete it? (Y/N): No\r");
    line.send("Q");
    EXPECT_EQ(askYesNo(b, true, "More"), -1);
    EXPECT_EQ(line.received(), "\rMore? (Y/N/Quit): Quit\r");
    line.send("y");
    EXPECT_EQ(askYesNo(b, true, "More"), 1);
}

TEST_F(InputTest, GetDirectoryCreatesAMissingOneOnRequest) {
    std::string dirName;  // a 64-byte answer leaves no room beside the prompt: it goes on its own line
    line.send("\r");
    // An empty answer gives 0, meaning no directory was chosen; 1 means that the directory exists
    // on return.
    EXPECT_EQ(getDirectory(b, "Directory", dirName, 64), 0);
    line.received();
    {
        // Refusing to create the directory leads back to the first prompt, where Enter alone
        // leaves. The block ends this script before the next one starts on the same line.
        CallerScript caller(line, {{"abort)\r: ", "newdir\r"}, {"Create it? (Y/N): ", "n"}, {"abort)\r: ", "\r"}});
        EXPECT_EQ(getDirectory(b, "Directory", dirName, 64), 0);
        EXPECT_NE(caller.finish().find("newdir does not exist"), std::string::npos);
        EXPECT_FALSE(fileExists("newdir"));
    }
    CallerScript caller(line, {{"abort)\r: ", "newdir\r"}, {"Create it? (Y/N): ", "y"}});
    EXPECT_EQ(getDirectory(b, "Directory", dirName, 64), 1);
    EXPECT_TRUE(fileExists("newdir"));
    caller.finish();
    // The directory exists now, so one answer is enough and no question about creating it follows.
    line.send("newdir\r");
    EXPECT_EQ(getDirectory(b, "Directory", dirName, 64), 1);
}

TEST_F(InputTest, FormatNumberAndDateTime) {
    // The last case is the largest 32-bit value, which shows that the number is not treated as
    // signed.
    struct Case {
        uint32_t n;
        const char* s;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {4294967295u, "4,294,967,295"}};
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.n), c.s);
    clock.set(LocalTime{2026, 3, 14, 9, 5, 0, 0, 6});
    // The hour has no leading zero but the minute does, and the year is cut to two digits.
    EXPECT_EQ(dateTimeString(b), "14-Mar-26 9:05");
}

}  // namespace

}  // namespace vlmr
