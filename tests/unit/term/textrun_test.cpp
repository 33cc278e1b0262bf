// Long texts over a real line: putText sends the words that fit a line together, and what the caller
// and the console get must be what the formatter gives word by word, with the output keys still acting
// within a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "term/console.h"
#include "term/modem.h"
#include "term/output.h"
#include "tests/unit/term/termfixture.h"

namespace vlmr {

namespace {

class TextRunTest : public TermTest {};

// The words of putText: a form feed or carriage return alone, else up to 255 characters up to the next
// blank, form feed or carriage return, with the blanks after them.
std::vector<std::string> wordsOf(const std::string& s) {
    std::vector<std::string> words;
    for (size_t pos = 0; pos < s.size();) {
        size_t end = pos + 1;
        if (s[pos] != '\f' && s[pos] != '\r') {
            end = pos;
            while (end < s.size() && end - pos < 255 && s[end] != ' ' && s[end] != '\f' && s[end] != '\r') ++end;
            while (end < s.size() && s[end] == ' ') ++end;
        }
        words.push_back(s.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

// Text of ordinary words with, now and then, what the formatter treats apart: stored line feeds (and a
// blank or control after one), form feeds, carriage returns, tabs, backspaces, bells, escapes, 0xFF,
// runs of blanks and words too long for a line.
const std::vector<std::string> kOddPieces = {"\n", "\n ",     "\n\n", "\f",  "\r",     "\t",  "\b",
                                             "\a", "\x1b[1m", "\xff", "   ", "\n\x1b", "\n\b"};

std::string mixedText(std::mt19937& rng, size_t size) {
    const std::vector<std::string>& odd = kOddPieces;
    std::string text;
    while (text.size() < size) {
        unsigned roll = rng() % 100;
        if (roll < 8) {
            text += odd[rng() % odd.size()];
        } else if (roll < 10) {
            text += std::string(40 + rng() % 300, 'w');
        } else {
            text += std::string(1 + rng() % 9, static_cast<char>('a' + rng() % 26));
        }
        if (rng() % 4 != 0) text += ' ';
    }
    return text;
}

// What one text left behind: the console copy and the formatter's state after it.
struct Shown {
    std::string console;
    uint8_t column, lastChar, state;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
    *os << "column " << int(s.column) << " last " << int(s.lastChar) << " state " << int(s.state) << " console "
        << testing::PrintToString(s.console);
}

TEST_F(TextRunTest, LongTextsGoOutAsTheyDoWordByWord) {
    struct Setting {
        uint8_t width, left, first, termType, state;
        bool linefeeds;
    } settings[] = {
        {80, 0, 0, 0, OUT_NORMAL, false},  {40, 0, 0, 0, OUT_NORMAL, true}, {0, 4, 2, 1, OUT_NORMAL, false},
        {20, 8, 0, 0, OUT_PRIORITY, true}, {80, 0, 3, 1, OUT_JUMP, false},  {10, 0, 0, 0, OUT_NORMAL, false},
        {255, 0, 0, 0, OUT_NORMAL, false}, {2, 0, 0, 0, OUT_NORMAL, false},
    };
    struct Case {
        Setting set;
        std::string text;
        uint8_t column, lastChar;
    };
    std::vector<Case> cases;
    std::mt19937 rng(20261224);
    for (int round = 0; round < 30; ++round) {
        for (const Setting& set : settings) {
            std::string text = mixedText(rng, round % 3 == 0 ? 3000 : 200);
            auto column = static_cast<uint8_t>(rng() % 30);
            uint8_t last = rng() % 3 == 0 ? '\n' : ' ';
            // A text after one that ended with a stored line feed may start a paragraph.
            if (rng() % 2 == 0) text = kOddPieces[rng() % kOddPieces.size()] + text;
            cases.push_back({set, text, column, last});
        }
    }
    // Every case shown one after the other, each followed by a mark on the line: the formatter's way,
    // then word by word.
    auto showAll = [&](bool wordByWord, std::vector<Shown>& shown) {
        return line.receivedDuring([&] {
            for (size_t i = 0; i < cases.size(); ++i) {
                const Case& c = cases[i];
                b.call.curUser.screenWidth = c.set.width;
                b.call.curUser.termType = c.set.termType;
                b.call.curUser.userFlags = c.set.linefeeds ? USER_LINEFEEDS : 0;
                b.call.leftMargin = c.set.left;
                b.call.firstMargin = c.set.first;
                b.call.outputState = c.set.state;
                b.call.crtColumn = c.column;
                b.call.lastChar = c.lastChar;
                console.shown.clear();
                if (wordByWord) {
                    for (const std::string& w : wordsOf(c.text)) putWord(b, w);
                } else {
                    putText(b, c.text);
                }
                flushConsole(b);
                shown.push_back({console.shown, b.call.crtColumn, b.call.lastChar, b.call.outputState});
                std::string mark = "<case " + std::to_string(i) + ">";
                modemPutChars(b, std::span(reinterpret_cast<const uint8_t*>(mark.data()), mark.size()));
            }
        });
    };
    std::vector<Shown> byText, byWords;
    std::string sentByText = showAll(false, byText), sentByWords = showAll(true, byWords);
    size_t differ = std::mismatch(sentByText.begin(), sentByText.end(), sentByWords.begin(), sentByWords.end()).first -
                    sentByText.begin();
    EXPECT_EQ(sentByText, sentByWords) << "first difference at " << differ << ", after "
                                       << testing::PrintToString(
                                              sentByText.substr(differ > 200 ? differ - 200 : 0, 200));
    ASSERT_EQ(byText.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(byText[i], byWords[i]) << "case " << i << ": " << testing::PrintToString(cases[i].text);
}

// The sysop at the console stops a long text once its third line is on the screen: the text ends
// within the line after it.
TEST_F(TextRunTest, StopKeyEndsALongTextWithinALine) {
    struct SysopStops : Console {
        std::string shown;
        bool stopped = false;
        void write(std::string_view t) override { shown += t; }
        bool keyWaiting() override { return !stopped && std::count(shown.begin(), shown.end(), '\n') >= 3; }
        int getKey() override {
            stopped = true;
            return 0x03;
        }
    } sysop;
    b.console = &sysop;
    b.call.consoleMode = true;
    std::string text;
    while (text.size() < 20000) text += "The quick brown fox jumps over the lazy dog and runs back to the barn.\n";
    std::string sent = line.receivedDuring([&] { putText(b, text); });
    EXPECT_EQ(b.call.outputState, OUT_STOP);
    EXPECT_TRUE(sysop.stopped);
    EXPECT_LE(std::count(sent.begin(), sent.end(), '\r'), 4) << sent;
    EXPECT_GE(std::count(sent.begin(), sent.end(), '\r'), 3) << sent;
}

}  // namespace

}  // namespace vlmr
