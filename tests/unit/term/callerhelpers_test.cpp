// The two ways a test answers the board's prompts as a caller (PairLine::converse and CallerScript):
// a prompt that never comes fails the test, whatever the board side does meanwhile.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/callerscript.h"
#include "tests/support/pairline.h"

namespace vlmr {

namespace {

void boardSays(PairLine& line, const std::string& text) {
    line.writeBlock(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(CallerHelpers, APromptThatNeverComesFailsTheTest) {
    PairLine line;
    EXPECT_NONFATAL_FAILURE(
        line.converse({{"Password: ", "secret\r"}, {"Name: ", "ann\r"}}, [&] { boardSays(line, "Password: "); }),
        "waited in vain for \"Name: \"");

    PairLine other;
    EXPECT_NONFATAL_FAILURE(
        {
            CallerScript script(other, {{"Name: ", "ann\r"}}, std::chrono::milliseconds(200));
            boardSays(other, "Password: ");
            script.finish();
        },
        "waited in vain for \"Name: \"");
    EXPECT_EQ(other.receive(), -1) << "nothing typed for a prompt that did not come";
}

TEST(CallerHelpers, EachAnswerIsTypedOnceItsPromptCame) {
    PairLine line;
    CallerScript script(line, {{"Name: ", "ann\r"}, {"Password: ", "secret\r"}});
    boardSays(line, "Name: ");
    boardSays(line, "Password: ");
    script.finish();
    std::string typed;
    for (int c; (c = line.receive()) >= 0;) typed += static_cast<char>(c);
    EXPECT_EQ(typed, "ann\rsecret\r");
}

}  // namespace

}  // namespace vlmr
