// The text resource: the shipped text file loads and fits, every fault of a text file stops the start
// with its code and a message naming the line, and formatting never reads a '%' it did not write.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/exit.h"
#include "tests/support/tempdir.h"
#include "text/textcheck.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

struct CapturedConsole : Console {
    std::string text;
    void write(std::string_view t) override { text += t; }
};

std::string shippedPath() { return sourceDir() + "/skel/vlmrtext.sys"; }

std::vector<std::string> shippedLines() {
    std::ifstream in(shippedPath());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

void writeLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& l : lines) out << l << '\n';
}

// The crash code `f` ends with, or nothing when it returns.
std::optional<uint16_t> crashOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const CrashRequest& c) { return c.code; }
    return std::nullopt;
}

struct TextResourceTest : ::testing::Test {
    TempDir dir;
    ManualClock clock{LocalTime{2026, 12, 22, 12, 5, 0, 0, 2}};
    CapturedConsole console;
    Board b{clock};
    TextResourceTest() { b.console = &console; }

    // Loads the shipped texts with text n replaced.
    void loadWith(int n, const std::string& text) {
        std::vector<std::string> lines = shippedLines();
        lines.at(n + 1) = text;
        writeLines("vlmrtext.sys", lines);
        loadTexts(b);
    }
};

TEST_F(TextResourceTest, ShippedTextFileLoadsAndEveryTextFits) {
    loadTexts(b, shippedPath());
    ASSERT_EQ(b.texts.size(), 148u);
    EXPECT_EQ(console.text, "");
    EXPECT_EQ(b.texts[143], "Vellmor");
    // A CR LF copy of the file loads to the same texts.
    std::vector<std::string> lines = shippedLines();
    for (std::string& l : lines) l += '\r';
    writeLines("crlf.sys", lines);
    Board other{clock};
    loadTexts(other, "crlf.sys");
    EXPECT_EQ(other.texts, b.texts);
}

TEST_F(TextResourceTest, ConversionsAreCheckedAgainstWhatEachTextGets) {
    struct Case {
        int n;
        const char* text;
        bool fits;
    };
    const Case cases[] = {
        {0, "Crash %04X", true},  // a number, in hex
        {0, "Crash %u", true},
        {0, "Crash", true},      // a text may leave its argument out
        {0, "Crash %s", false},  // a string conversion for a number
        {0, "Crash %c", false},
        {0, "Crash %*d", false},  // width from an argument that is never passed
        {0, "Crash %.*d", false},
        {0, "Crash %ld", false},    // length modifier
        {0, "Crash %d %d", false},  // one argument only
        {80, "No user %-20.5s", true},
        {80, "No user %s or %s", false},
        {80, "No user %d", false},
        {80, "No user %n", false},
        {80, "No user %1$s", false},         // positional
        {5, "Paging, 100%% sure", true},     // a literal percent sign
        {5, "Paging %s", false},             // this text gets nothing
        {5, "Paging 100%", false},           // a lone '%' at the end
        {5, "Paging 50% off", false},        // "% o" would be a conversion
        {5, "Temp is $%TEMP% now", true},    // the '%' of $%NAME% is no conversion
        {5, "Home is %~HOME~", false},       // '%' before a code: the formatter would read the value
        {5, "At ~~%d", false},               // ~~ is a tilde, the %d stays a conversion
        {5, "Ask @%", false},                // @ keeps the '%' after it
        {22, "Not a directory room", true},  // two uses: no argument and a file name
        {22, "Not a directory room: %s", false},
        {95, " - hurry", true},  // used as a string
        {95, " - 100%% gone", false},
        {137, "Next, Reply %s", false},
        {143, "vellmor", true},  // the system author, any case
        {143, "Bob", false},
        {143, "", false},
        {108, "In %d minutes", true},
        {108, "In %s minutes", false},
        {108, "In %255d minutes", true},  // fields up to 255 wide fit a formatted text
        {108, "In %256d minutes", false},
        {1, "%600s", false},  // would come out longer than a formatted text may be
        {1, "%99999999999s", false},
        {1, "%.600s", false},
        {1, "%-20.19s", true},
        {0, "Crash %00000000000255X", false},  // the formatter reads all these digits as the width
        {0, "Crash %0004X", false},
        {0, "Crash %-0000000000004X", true},  // zeros after another flag are flags
    };
    for (const Case& c : cases) {
        Status fits = checkTextFits(c.text, textUse(c.n));
        EXPECT_EQ(fits.ok(), c.fits) << "text " << c.n << " \"" << c.text << "\": " << fits.message();
    }
}

TEST_F(TextResourceTest, FaultsStopTheStartNamingTheLineAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> edit;
        uint16_t code;
        const char* message;
    };
    const Case cases[] = {
        {"count 147", [](auto& l) { l[0] = "147"; }, 0x0701, "line 1: the count of texts is 147"},
        {"count missing", [](auto& l) { l.clear(); }, 0x0701, "line 1"},
        {"misfit text 12", [](auto& l) { l[13] = "%d cannot be downloaded."; }, 0x0704,
         "line 14 (text 12): conversion %d does not fit: this text gets a string"},
        {"misfit text 0", [](auto& l) { l[1] = "Crash %s"; }, 0x0704, "line 2 (text 0)"},
        {"author renamed", [](auto& l) { l[144] = "Boardbot"; }, 0x0704, "line 145 (text 143)"},
        {"line too long", [](auto& l) { l[50] = std::string(159, 'x'); }, 0x0705, "line 51 (text 49): 159 characters"},
        {"file ends early", [](auto& l) { l.resize(100); }, 0x0706,
         "line 101: the file ends here, texts 99 to 147 are missing"},
        {"file too big", [](auto& l) { l.resize(149 + 300, std::string(120, 'x')); }, 0x0702, "32768"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = shippedLines();
        c.edit(lines);
        writeLines("vlmrtext.sys", lines);
        console.text.clear();
        b.texts = {"kept"};
        EXPECT_EQ(crashOf([&] { loadTexts(b); }), c.code) << c.name;
        EXPECT_NE(console.text.find(c.message), std::string::npos) << c.name << ": " << console.text;
        EXPECT_EQ(b.texts, std::vector<std::string>{"kept"}) << c.name;
    }
    console.text.clear();
    EXPECT_EQ(crashOf([&] { loadTexts(b, "absent.sys"); }), 0x0700);
    EXPECT_NE(console.text.find("absent.sys: cannot be opened"), std::string::npos);
}

TEST_F(TextResourceTest, EveryMisfitOfAFileIsReported) {
    std::vector<std::string> lines = shippedLines();
    lines[6] = "Paging %s";  // text 5
    lines[81] = "No %d";     // text 80
    writeLines("vlmrtext.sys", lines);
    EXPECT_EQ(crashOf([&] { loadTexts(b); }), 0x0704);
    EXPECT_NE(console.text.find("line 7 (text 5)"), std::string::npos);
    EXPECT_NE(console.text.find("line 82 (text 80)"), std::string::npos);
}

TEST_F(TextResourceTest, PercentSignsBroughtInByCodesOrArgumentsPrintAsTheyStand) {
    setenv("VLMRT_PCT", "%s%n%x", 1);
    b.cfg.systemName = "100% Fun";
    loadWith(80, "No user %s (~VLMRT_PCT~ on $t, $%VLMRT_PCT%)");
    EXPECT_EQ(formatText(b, 80, std::string_view("%d%n")), "No user %d%n (%s%n%x on 100% Fun, %s%n%x)");
    // Used as a string, the expanded text is not touched either.
    loadWith(95, " left ~VLMRT_PCT~");
    EXPECT_EQ(fetchText(b, 95), " left %s%n%x");
    unsetenv("VLMRT_PCT");
}

TEST_F(TextResourceTest, FormattingFillsTheArgumentAndRefusesOverlongResults) {
    loadTexts(b, shippedPath());
    b.texts[0] = "Crash %04X!";
    EXPECT_EQ(formatText(b, 0, 0x300), "Crash 0300!");
    b.texts[5] = "100%% sure";
    EXPECT_EQ(formatText(b, 5, {}), "100% sure");
    EXPECT_EQ(formatText(b, 22, std::string_view("a.zip")), b.texts[22]);  // the name is left out

    EXPECT_EQ(formatText(b, 80, std::string_view(std::string(495, 'n'))).size(), 511u);
    EXPECT_EQ(crashOf([&] { formatText(b, 80, std::string_view(std::string(496, 'n'))); }), 0x0703);
    setenv("VLMRT_LONG", std::string(600, 'e').c_str(), 1);
    b.texts[5] = "~VLMRT_LONG~";
    EXPECT_EQ(crashOf([&] { formatText(b, 5, {}); }), 0x0703);
    unsetenv("VLMRT_LONG");
}

TEST_F(TextResourceTest, BeforeTheTextsAreLoadedACrashStillHasItsText) {
    EXPECT_NE(formatText(b, 0, 0x0A00).find("0A00"), std::string::npos);
    EXPECT_EQ(formatText(b, 5, {}), "");
    EXPECT_EQ(fetchText(b, 143), "");
}

}  // namespace

}  // namespace vlmr
