// Keys typed ahead, over a real line: kept for the next answer where a caller sends a whole line at
// once, but never a key meant for output that has moved on, never an answer to a pause that had not
// been shown, and never across the end of a call.
#include <gtest/gtest.h>

#include "term/input.h"
#include "term/keywait.h"
#include "term/modem.h"
#include "term/output.h"
#include "tests/unit/term/termfixture.h"

namespace vlmr {

namespace {

class TypeAheadTest : public TermTest {};

TEST_F(TypeAheadTest, WhatTheNextPromptGetsOfKeysTypedDuringOutput) {
    struct Case {
        const char* what;
        uint8_t state;      // of the output shown while the keys arrive
        const char* shown;  // the output ("" = none: the keys come while the prompt itself is shown)
        const char* typed;  // arrives before the output
        const char* later;  // typed at the prompt
        int result;
        const char* answer;
    } cases[] = {
        {"keys typed during output start the next answer", OUT_NORMAL, "one two three", "ab", "c\r", 0, "abc"},
        {"a whole answer typed while its prompt is shown keeps its S and N", OUT_NORMAL, "", "Steve Nash", "\r", 0,
         "Steve Nash"},
        {"stop typed during lines that cannot be interrupted stays with them", OUT_PRIORITY, "one\ftwo\fthree", "s",
         "x\r", 0, "x"},
        {"next typed during lines that cannot be interrupted stays with them", OUT_PRIORITY, "one\ftwo\fthree", "n",
         "y\r", 0, "y"},
        {"control-C typed during lines that cannot be interrupted aborts nothing later", OUT_PRIORITY,
         "one\ftwo\fthree", "\x03", "z\r", 0, "z"},
        {"other keys typed then are kept around them", OUT_PRIORITY, "one\ftwo\fthree", "aSb", "\r", 0, "ab"},
        {"control-C typed with the answer at its prompt aborts it", OUT_NORMAL, "", "ab\x03", "", KEY_ABORTED, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line.send(c.typed);
        b.call.outputState = c.state;
        if (*c.shown) putText(b, c.shown);
        b.call.outputState = OUT_NORMAL;
        line.send(c.later);
        std::string answer;
        EXPECT_EQ(editLine(b, "Name", answer, 20, EDIT_ECHO | EDIT_ABORT), c.result);
        EXPECT_EQ(answer, c.answer);
        EXPECT_TRUE(b.term.typeAhead.empty());
        line.received();
    }
}

TEST_F(TypeAheadTest, AKeyTypedBeforeAPauseDoesNotAnswerIt) {
    b.call.curUser.screenHeight = 2;
    b.cfg.morePrompt = "More";
    line.send("x");  // typed during the first line: kept for the next prompt
    CallerScript caller(line, {{"More", "q"}});
    putLine(b, "first");
    putLine(b, "second");  // the pause comes here, and waits for the caller's q
    EXPECT_NE(caller.finish().find("More"), std::string::npos);
    EXPECT_EQ(b.call.lineCount, 0);
    EXPECT_EQ(getKey(b, false), 'x');
}

TEST_F(TypeAheadTest, NothingTypedInOneCallReachesTheNext) {
    line.send("gabc");
    putText(b, "Goodbye for now");
    line.send("def");
    ASSERT_FALSE(b.term.typeAhead.empty());
    b.call.online = false;
    resetModem(b);  // the end of every call
    EXPECT_TRUE(b.term.typeAhead.empty());
    EXPECT_FALSE(line.status().charWaiting) << "the line drops what the caller sent with the hang-up";
}

}  // namespace

}  // namespace vlmr
