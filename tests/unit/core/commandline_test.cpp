// The board's command line: words by unique prefix, the values of dte=, port=, name= and pw=, their
// escapes, and the usage lines that end the program with code 0.
#include <gtest/gtest.h>

#include "tests/support/capture.h"

#include <string>
#include <vector>

#include "core/board.h"
#include "core/commandline.h"
#include "core/exit.h"

namespace vlmr {

namespace {

struct Parsed {
    bool door = false;
    uint16_t rate10 = 0;
    int port = -2;
    std::string name, pw;
};

Parsed parse(const std::vector<std::string>& args) {
    Board b;
    std::vector<const char*> argv{"vellmor"};
    for (const auto& a : args) argv.push_back(a.c_str());
    parseCommandLine(b, static_cast<int>(argv.size()), argv.data());
    return {b.doorMode, b.call.lineRate10, b.portOverride, b.loginName, b.loginPassword};
}

struct Case {
    std::vector<std::string> args;
    bool door;
    uint16_t rate10;
    int port;
    std::string name, pw;
};

TEST(CommandLine, WordsAndValues) {
    const std::vector<Case> cases = {
        {{}, false, 0, -2, "", ""},
        {{"do"}, true, 0, -2, "", ""},           // a unique prefix of door
        {{"d"}, false, 0, -2, "", ""},           // ambiguous (door, dte): skipped
        {{"PORT=1"}, false, 0, 1, "", ""},       // any case; COM2
        {{"dte=2400"}, false, 240, -2, "", ""},  // the rate is kept divided by ten
        {{"DOOR", "dte=19200", "port=0"}, true, 1920, 0, "", ""},
        {{"xyzzy", "door"}, true, 0, -2, "", ""},  // an unknown word is skipped
        {{"name=\"Bob", "Smith\"", "pw=\"sec", "ret\""}, false, 0, -2, "Bob Smith", "sec ret"},
        {{"n=\"Al\"", "door"}, true, 0, -2, "Al", ""},  // scanning goes on after the closing quote
        {{"pw=\"a b"}, false, 0, -2, "", "a b "},       // no closing quote: the value runs to the end
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        Parsed p = parse(c.args);
        EXPECT_EQ(p.door, c.door) << label;
        EXPECT_EQ(p.rate10, c.rate10) << label;
        EXPECT_EQ(p.port, c.port) << label;
        EXPECT_EQ(p.name, c.name) << label;
        EXPECT_EQ(p.pw, c.pw) << label;
    }
}

TEST(CommandLine, EscapesOfLoginValues) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(a\rb\NC\f\G\b)", "a\rb\nC\f\a\b"},
        {R"(\^\\\")", "^\\\""},
        {R"(x\qy)", "xy"},                           // an unknown escape gives nothing
        {"^@^a^Z^[", std::string("\0\x01\x1a", 3)},  // ^[ is not a letter: dropped
        {"a^1b", "ab"},                              // a caret before anything else is dropped with it
        {"ab\\", "ab"},                              // a backslash at the end ends the value
        {"ab^", "ab"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(decodeLoginEscapes(in), out) << in;

    // An escaped quote stays inside the quoted value.
    EXPECT_EQ(parse({R"(name="say \"hi\"")"}).name, "say \"hi\"");
    EXPECT_EQ(parse({R"(pw="^Ax\r")"}).pw, "\x01x\r");
}

TEST(CommandLine, LongLineIsCutAt127Characters) {
    std::string filler(126, 'x');
    EXPECT_FALSE(parse({filler, "door"}).door);
    EXPECT_TRUE(parse({std::string(120, 'x'), "door"}).door);
}

TEST(CommandLine, UsageErrorsShowTheirLineAndExitWithZero) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dte", "Usage of dte argument: dte=bps rate\n"},
        {"port:1", "Usage of port argument: port={com port #, 0 based, to use}\n"},
        {"name=Bob", "Usage of name argument: name=\"user name\"\n"},
        {"pw\"x\"", "Usage of pw argument: pw=\"password\"\n"},
    };
    for (const auto& [arg, message] : cases) {
        Board b;
        CapturedConsole console;
        b.console = &console;
        const char* argv[] = {"vellmor", "door", arg.c_str()};
        try {
            parseCommandLine(b, 3, argv);
            ADD_FAILURE() << arg << " was accepted";
        } catch (const ProgramExit& e) { EXPECT_EQ(e.code, 0) << arg; }
        EXPECT_EQ(console.text, message) << arg;
    }
}

// --help explains the command line and ends at once; it never starts the board.
TEST(CommandLine, HelpExplainsAndEnds) {
    for (const char* arg : {"--help", "-h"}) {
        Board b;
        CapturedConsole console;
        b.console = &console;
        const char* argv[] = {"vellmor", arg};
        int code = -1;
        try {
            parseCommandLine(b, 2, argv);
        } catch (const ProgramExit& e) { code = e.code; }
        EXPECT_EQ(code, 0) << arg;
        EXPECT_TRUE(console.text.starts_with("usage: vellmor")) << arg << ": " << console.text;
    }
}

}  // namespace

}  // namespace vlmr
