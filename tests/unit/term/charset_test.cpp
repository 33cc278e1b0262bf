// The UTF-8 translation on the caller's line: the board's 8-bit characters go out as UTF-8 to a caller
// whose terminal takes it (his choice, else the line's) and his UTF-8 comes back as the board's bytes;
// a caller of the PC's characters, and file transfers, get the bytes as they stand.
#include <gtest/gtest.h>

#include "core/controlchars.h"
#include "term/input.h"
#include "term/modem.h"
#include "term/output.h"
#include "tests/unit/term/termfixture.h"

namespace vlmr {

namespace {

class CharsetTest : public TermTest {};

// A box-drawing blurb's line and an accented name, in the board's bytes and as a UTF-8 terminal shows them.
const std::string kBoard = "\xC9\xCD\xBB Zo\x89 \xB0\xB1\xB2";
const std::string kUtf8 = "╔═╗ Zoë ░▒▓";

}  // namespace

TEST_F(CharsetTest, OutputAndInputFollowTheCallersChoiceElseTheLines) {
    struct Case {
        const char* name;
        uint8_t charset;
        bool lineUtf8;
        bool translated;
    };
    const Case cases[] = {
        {"telnet caller, no choice: the bytes", CHARSET_LINE, false, false},
        {"SSH caller, no choice: UTF-8", CHARSET_LINE, true, true},
        {"telnet caller who chose UTF-8", CHARSET_UTF8, false, true},
        {"SSH caller who chose the PC's characters", CHARSET_CP437, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.call = Call{};
        b.call.online = true;
        b.call.curUser.screenWidth = 80;
        b.call.curUser.charset = c.charset;
        line.terminal.utf8 = c.lineUtf8;

        putText(b, kBoard);
        EXPECT_EQ(line.received(), c.translated ? kUtf8 : kBoard);

        // What the caller types (as the message editor takes it, key by key): the board keeps its bytes,
        // and his echo comes back in his own form.
        line.send((c.translated ? kUtf8 : kBoard) + "\r");
        std::string typed;
        for (int k; (k = getKey(b, true)) != LF;) typed += static_cast<char>(k);
        EXPECT_EQ(typed, kBoard);
        EXPECT_EQ(line.received(), (c.translated ? kUtf8 : kBoard) + "\r");
    }
}

TEST_F(CharsetTest, ACharacterWithoutABoardByteIsAQuestionMarkAndTransfersPassUntouched) {
    b.call.curUser.charset = CHARSET_UTF8;
    line.send("€uro\r");
    std::string typed;
    for (int k; (k = getKey(b, false)) != LF;) typed += static_cast<char>(k);
    EXPECT_EQ(typed, "?uro");
    (void)line.received();

    // A file transfer's blocks, and what the caller's transfer program sends, are bytes as they stand.
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    modemWriteBlock(b, std::span(reinterpret_cast<const uint8_t*>(all.data()), all.size()));
    EXPECT_EQ(line.received(), all);
    b.call.inTransfer = true;
    modemPutChar(b, 0xC9);
    EXPECT_EQ(line.received(), "\xC9");
    line.send("\xC9\x89");
    std::string got;
    for (int tries = 0; tries < 100 && got.size() < 2; ++tries) {
        int c = modemCharWaiting(b) ? modemGetChar(b) : -1;
        if (c >= 0)
            got += static_cast<char>(c);
        else
            usleep(10000);
    }
    EXPECT_EQ(got, "\xC9\x89");
}

}  // namespace vlmr
