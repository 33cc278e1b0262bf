// The single-key menus driven over a real line: the caller on the other end of a socket pair types
// keys, the board's menuKey echoes labels, walks sub-menus, reads arguments and returns a row's code.
// Every case is typed three ways: key by key, each key after the board has shown what it had to; all
// at once before the prompt is shown; and all at once at the prompt, so that the keys after the first
// are on the line while the board echoes the labels. A caller who knows his way types ahead.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/commandtables.h"
#include "core/board.h"
#include "term/output.h"
#include "tests/support/capture.h"
#include "tests/support/pairline.h"
#include "text/menu.h"

namespace vlmr {

namespace {

// The board gave up waiting for a key (the idle time-out logs the caller out): a key typed was lost,
// or the menu wanted more keys than the case typed.
struct WaitedForMore {};

enum class Typing { KeyByKey, BeforeThePrompt, AtThePrompt };
constexpr Typing kTypings[] = {Typing::KeyByKey, Typing::BeforeThePrompt, Typing::AtThePrompt};

const char* typingName(Typing t) {
    switch (t) {
        case Typing::KeyByKey: return "key by key";
        case Typing::BeforeThePrompt: return "all at once before the prompt";
        default: return "all at once at the prompt";
    }
}

struct Outcome {
    int code = -1;      // -1: menuKey never returned
    std::string arg;    // b.call.menuArg
    std::string shown;  // everything the caller saw, the prompt first
};

// A caller at a menu prompt on a real socket-pair line. The real clock runs: a key that never comes
// ends the wait after the idle time-out of three seconds, so a lost key fails a case instead of
// hanging the test.
struct MenuCaller {
    explicit MenuCaller(uint16_t flags = 0) {
        b.line = &line;
        b.console = &console;
        b.call.online = true;
        b.call.curUser.screenWidth = 80;
        b.call.curUser.userFlags = flags;  // no USER_LINEFEEDS: a line ends with a carriage return
        b.modcfg.idleTimeout = 30;
        b.hooks.logout = [](Board&, LogoutMode) { throw WaitedForMore{}; };
        b.hooks.listMatchingRooms = [this](Board& board, const std::string& typed) {
            roomsAsked.push_back(typed);
            putLine(board, "Lobby>  Lounge>");
        };
    }

    Outcome choose(std::string_view keys, Typing typing, const KeyRow* table = mainCommands()) {
        Outcome o;
        std::atomic<bool> done = false;
        if (typing == Typing::BeforeThePrompt) line.send(keys);
        // The caller's side reads while the board writes: a socket pair holds little one-byte output.
        std::thread caller([&] {
            if (typing != Typing::BeforeThePrompt) {
                while (o.shown.find("Cmd: ") == std::string::npos && !done) o.shown += line.received();
            }
            if (typing == Typing::AtThePrompt) line.send(keys);
            if (typing == Typing::KeyByKey) {
                for (char k : keys) {
                    for (std::string s = line.received(); !s.empty(); s = line.received()) o.shown += s;
                    line.send(std::string_view(&k, 1));
                }
            }
            while (!done) o.shown += line.received();
            o.shown += line.received();
        });
        try {
            o.code = menuKey(b, hint, "Cmd: ", table);
        } catch (const WaitedForMore&) {
        } catch (...) {
            done = true;
            caller.join();
            throw;
        }
        done = true;
        caller.join();
        o.arg = b.call.menuArg;
        return o;
    }

    Board b;
    PairLine line;
    CapturedConsole console;
    std::vector<std::string> roomsAsked;
    const char* hint = "";  // the line above the prompt for non-experts; empty: none
};

constexpr const char* kErase5 = "\b \b\b \b\b \b\b \b\b \b";  // five characters rubbed out

struct Case {
    const char* what;
    const char* keys;
    uint16_t flags;
    int code;
    const char* arg;
    std::string shown;  // what follows the prompt, exactly
};

void runCases(const std::vector<Case>& cases) {
    for (Typing typing : kTypings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", typed " + typingName(typing));
            MenuCaller caller(c.flags);
            Outcome o = caller.choose(c.keys, typing);
            EXPECT_EQ(o.code, c.code);
            EXPECT_EQ(o.arg, c.arg);
            EXPECT_EQ(o.shown, "Cmd: " + c.shown);
        }
    }
}

TEST(MenuKey, KeysPickRowsAndSubMenus) {
    runCases({
        {"a row without argument", "c", 0, 1, "", "Chat"},
        {"a capital typed is the small key", "F", 0, 80, "", "read msgs Forward"},
        {"labels of a sub-menu path read as a sentence", ".rxmn", 0, 191, "", ".Read using Xmodem Messages New"},
        {"backspace leaves the sub-menu", ".\bc", 0, 1, "", ".\b \bChat"},
        {"backspace leaves one level at a time", ".r\b\bk", 0, 6, "",
         std::string(".Read ") + kErase5 + "\b \bKnown rooms"},
        {"backspace at the top does nothing", "\bc", 0, 1, "", "Chat"},
        {"control-C leaves every level",
         ".r\x03"
         "c",
         0, 1, "", std::string(".Read ") + kErase5 + "\b \bChat"},
        {"control-R shows the prompt and the path again", ".\x12k", 0, 19, "", ".\rCmd: .Known room list"},
        {"an unknown key shows nothing", "qc", 0, 1, "", "Chat"},
        {"an unknown key in a sub-menu keeps the level", ".qk", 0, 19, "", ".Known room list"},
        {"a key typed ahead that stops output", ".rs", 0, 85, "", ".Read Status"},
        {"a key typed ahead that pauses output", ".ep", 0, 43, "", ".Enter Password"},
    });
}

TEST(MenuKey, RowsTheCallerMayNotUseAreRefused) {
    runCases({
        {"aide row, caller", ".ak", 0, 19, "", ".Known room list"},
        {"aide row, aide", ".ad", USER_AIDE, 110, "", ".Aide cmd Delete empty rooms"},
        {"sysop row, aide", ".efp", USER_AIDE, 43, "", ".Enter Password"},
        {"sysop row, sysop", ".ef", USER_SYSOP, 54, "", ".Enter File message"},
        {"floor row, caller", "!c", 0, 1, "", "Chat"},
        {"floor row, floors caller", "!s", USER_FLOORS, 130, "", "!Skip floor"},
        {"control-L, caller",
         "\x0c"
         "c",
         0, 1, "", "?\bChat"},
        {"control-L, sysop: no label", "\x0c", USER_SYSOP, 39, "", ""},
    });
}

TEST(MenuKey, ArgumentRows) {
    runCases({
        {"a room name", ".gLobby\r", 0, 3, "Lobby", ".Goto Lobby\r"},
        {"an empty answer", ".h\r", 0, 5, "", ".Help \r"},
        {"at most size - 1 characters", "dabcdefghijklmnop\r", 0, 86, "abcdefghijkl", "read Directory abcdefghijkl\r"},
        {"two backspaces leave the argument", ".g\b\bk", 0, 19, "",
         std::string(".Goto ") + kErase5 + "Known room list"},
        {"control-C starts over at the top", ".gLob\x03s", 0, 11, "", ".Goto Lob^C\rCmd: Skip"},
        {"? asks for help and keeps the text", ".rl?5\r", 0, 95, "5",
         ".Read Last few messages ?enter number of messages\rCmd: .Read Last few messages 5\r"},
        {"help starting with a key that skips output", "d?notes\r", 0, 86, "notes",
         "read Directory ?enter filename\rCmd: read Directory notes\r"},
        {"control-R shows it again with the text kept",
         ".gLo\x12"
         "bby\r",
         0, 3, "Lobby", ".Goto Lo\rCmd: .Goto Lobby\r"},
        {"? is text where the row has no help", "!Cnew?\r", USER_FLOORS | USER_AIDE, 136, "new?",
         "!Create floor new?\r"},
    });
}

TEST(MenuKey, QuestionMarkInARoomNameListsTheMatchingRooms) {
    for (Typing typing : kTypings) {
        SCOPED_TRACE(typingName(typing));
        MenuCaller caller;
        Outcome o = caller.choose(".gLo?bby\r", typing);
        EXPECT_EQ(o.code, 3);
        EXPECT_EQ(o.arg, "Lobby");
        EXPECT_EQ(caller.roomsAsked, std::vector<std::string>{"Lo"});
        EXPECT_EQ(o.shown, "Cmd: .Goto Lo?\rLobby>  Lounge>\rCmd: .Goto Lobby\r");
    }
}

// The "?" list as the caller sees it, one row a line.
std::vector<std::string> listLines(std::string_view shown) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t cr; (cr = shown.find('\r', from)) != std::string_view::npos; from = cr + 1)
        lines.emplace_back(shown.substr(from, cr - from));
    return lines;
}

// A caller who gets the menu's hint line is told what the menu waits for: the keys of a sub-menu until
// he types the next one (then they are rubbed out and the labels read as before), and what an argument
// wants before he types it. A caller who types ahead knows his way and gets no keys shown; an expert
// gets nothing.
TEST(MenuKey, AGuidedCallerIsToldWhatTheMenuWaitsFor) {
    auto erase = [](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += "\b \b";
        return s;
    };
    const std::string extKeys = "(D/E/G/H/K/L/M/O/R/S/T/Z)", readKeys = "(A/C/F/G/I/L/S/T/U/X/Y/Z)";
    const std::string allFiles = "(file name, or Enter for all): ", fileName = "(file name): ";
    struct GuidedCase {
        const char* what;
        const char* keys;
        uint16_t flags;
        Typing typing;
        int code;
        std::string shown;  // what follows the prompt, exactly
        uint8_t width = 80;
    } cases[] = {
        {"read Directory", "d\r", 0, Typing::KeyByKey, 86, "read Directory " + allFiles + "\r"},
        {"read Directory typed ahead", "d*.txt\r", 0, Typing::BeforeThePrompt, 86,
         "read Directory " + allFiles + "*.txt\r"},
        {"a Zmodem download", ".rzfbig.bin\r", 0, Typing::KeyByKey, 93,
         "." + extKeys + erase(extKeys.size()) + "Read " + readKeys + erase(readKeys.size()) + "using Zmodem (F)" +
             erase(3) + "File " + fileName + "big.bin\r"},
        {"a Zmodem download typed ahead", ".rzfbig.bin\r", 0, Typing::AtThePrompt, 93,
         ".Read using Zmodem File " + fileName + "big.bin\r"},
        {"an aide's keys", ".a", USER_AIDE, Typing::KeyByKey, -1,
         ".(A/D/E/G/H/K/L/M/O/R/S/T/Z)" + erase(27) + "Aide cmd (D/E/I/L/K/M/S/U)"},
        {"backspace out of the sub-menu", ".\bc", 0, Typing::KeyByKey, 1,
         "." + extKeys + erase(extKeys.size() + 1) + "Chat"},
        {"two backspaces out of the argument", "d\b\bc", 0, Typing::KeyByKey, 1,
         "read Directory " + allFiles + erase(allFiles.size() + 15) + "Chat"},
        {"an expert", ".rzfbig.bin\r", USER_EXPERT, Typing::KeyByKey, 93, ".Read using Zmodem File big.bin\r"},
        {"only what ends on the line", ".rzfx\r", 0, Typing::KeyByKey, 93,
         "." + extKeys + erase(extKeys.size()) + "Read using Zmodem (F)" + erase(3) + "File x\r", 34},
    };
    for (const GuidedCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", typed " + typingName(c.typing));
        MenuCaller caller(c.flags);
        caller.hint = "Press ? for the choices.";
        caller.b.call.curUser.screenWidth = c.width;
        Outcome o = caller.choose(c.keys, c.typing);
        EXPECT_EQ(o.code, c.code);
        size_t prompt = o.shown.find("Cmd: ");
        ASSERT_NE(prompt, std::string::npos) << o.shown;
        // a menu still waiting at the end is left by the idle time-out, whose warning follows
        std::string shown = o.shown.substr(prompt + 5);
        if (c.code < 0 && shown.size() > c.shown.size()) {
            EXPECT_NE(shown.find("Are you still there?", c.shown.size()), std::string::npos) << shown;
            shown.resize(c.shown.size());
        }
        EXPECT_EQ(shown, c.shown);
        if (!(c.flags & USER_EXPERT)) { EXPECT_EQ(o.shown.substr(0, prompt), "Press ? for the choices.\r"); }
    }
}

// One row of every kind the list treats apart.
const KeyRow kListed[] = {
    {0x0C, "", 0, 39},
    {0x0A, "Next", 0, 6},
    {'!', "!", 0, 0, kListed},
    {'.', ".", 0, 0, kListed},
    {' ', ".", 0, 0, kListed},
    {'A', "Aide cmd", 0, 2},
    {sysopKey('F'), "File message", 0, 3},
    {'d', "read Directory ", 13, 4},
    {'x', "", 0, 5},
    {'z', "Forget room", 0, 17},
    {},
};

TEST(MenuKey, TheListShowsTheRowsTheCallerMayUse) {
    struct ListCase {
        const char* who;
        uint16_t flags;
        std::vector<std::string> rows;
    };
    const std::string ext1 = "'.' Extended commands", ext2 = "' ' Extended commands";
    const std::string dir = "'D' read Directory ", forget = "'Z' Forget room";
    const ListCase cases[] = {
        {"caller", 0, {ext1, ext2, dir, forget}},
        {"floors caller", USER_FLOORS, {"'!' Floor commands", ext1, ext2, dir, forget}},
        {"aide", USER_AIDE, {ext1, ext2, "'A' Aide cmd", dir, forget}},
        {"sysop", USER_SYSOP, {ext1, ext2, "'F' File message", dir, forget}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.who);
        MenuCaller caller(c.flags);
        Outcome o = caller.choose("?z", Typing::AtThePrompt, kListed);
        EXPECT_EQ(o.code, 17);
        std::vector<std::string> expected = {"Cmd: ?"};
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
        EXPECT_EQ(listLines(o.shown), expected);
        EXPECT_TRUE(o.shown.ends_with("\rCmd: Forget room")) << o.shown;
    }
}

TEST(MenuKey, TheListInASubMenuIsThatMenusAndThePathIsShownAgain) {
    MenuCaller guest;
    Outcome o = guest.choose(".?k", Typing::KeyByKey);
    EXPECT_EQ(o.code, 19);
    EXPECT_NE(o.shown.find("\r'K' Known room list\r"), std::string::npos) << o.shown;
    EXPECT_EQ(o.shown.find("'C' Chat"), std::string::npos) << "the main menu's rows are not listed";
    EXPECT_EQ(o.shown.find("Aide cmd"), std::string::npos) << "the aide row is not listed to a caller";
    EXPECT_TRUE(o.shown.ends_with("\rCmd: .Known room list")) << o.shown;

    MenuCaller aide(USER_AIDE);
    o = aide.choose(".?k", Typing::KeyByKey);
    EXPECT_NE(o.shown.find("\r'A' Aide cmd \r"), std::string::npos) << o.shown;
}

// A password given as a row's argument (the sysop's user editor sets one so) shows as stars, to the
// caller and on the console, and the echo is back to normal afterwards.
TEST(MenuKey, ASecretArgumentIsEchoedAsStars) {
    const KeyRow table[] = {{'w', "passWord ", 20, 77, nullptr, true}, {'g', "Goto ", 20, 3, nullptr}, {}};
    for (Typing typing : kTypings) {
        SCOPED_TRACE(typingName(typing));
        MenuCaller caller;
        Outcome o = caller.choose("wsecret\r", typing, table);
        EXPECT_EQ(o.code, 77);
        EXPECT_EQ(o.arg, "secret");
        EXPECT_EQ(o.shown, "Cmd: passWord ******\r");
        EXPECT_EQ(caller.console.text.find("secret"), std::string::npos);
        EXPECT_EQ(caller.b.call.echoMode, ECHO_BOTH);
        o = caller.choose("gLobby\r", typing, table);
        EXPECT_EQ(o.shown, "Cmd: Goto Lobby\r");
    }
}

}  // namespace

}  // namespace vlmr
