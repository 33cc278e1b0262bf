// Help and blurb files shown through the output formatter to the local console.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "tests/support/tempdir.h"
#include "text/showfile.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

struct CapturedConsole : Console {
    std::string text;
    void write(std::string_view t) override { text += t; }
};

struct ShowFileTest : ::testing::Test {
    TempDir dir;
    ManualClock clock;
    CapturedConsole console;
    Board b{clock};

    ShowFileTest() {
        loadTexts(b, sourceDir() + "/skel/vlmrtext.sys");
        b.texts[45] = "No file %s.";
        b.texts[146] = "No help on %s.";
        b.texts[135] = "(P pauses)";
        b.console = &console;
        b.call.consoleMode = true;
        b.call.curUser.screenWidth = 80;
        b.cfg.helpDir = "help";
        b.cfg.blurbDir = "blurbs";
        std::filesystem::create_directory("help");
        std::filesystem::create_directory("blurbs");
        setenv("VLMRT_WORD", "expanded", 1);
    }
    ~ShowFileTest() override { unsetenv("VLMRT_WORD"); }

    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
};

TEST_F(ShowFileTest, DirectivesSetMarginsOtherLinesAreShownExpanded) {
    write("help/topic.hlp", "First line\n~lmarg 4\n second ~VLMRT_WORD~\n~VLMRT_WORD~ stays a line\n~fmargin 2\n");
    b.call.leftMargin = 1;
    showFile(b, "topic", FILE_HELP);
    EXPECT_NE(console.text.find("(P pauses)"), std::string::npos);
    EXPECT_NE(console.text.find("First line"), std::string::npos);
    EXPECT_NE(console.text.find("second expanded"), std::string::npos);
    EXPECT_NE(console.text.find("expanded stays a line"), std::string::npos);
    EXPECT_EQ(console.text.find("marg"), std::string::npos) << console.text;
    EXPECT_EQ(b.call.leftMargin, 1);  // restored when the file ends
    EXPECT_EQ(b.call.firstMargin, 0);
    EXPECT_EQ(b.call.outputState, OUT_NORMAL);
}

TEST_F(ShowFileTest, MissingFiles) {
    struct Case {
        const char* name;
        int kind;
        const char* shown;  // empty: nothing at all
    };
    const Case cases[] = {
        {"nosuch", FILE_HELP, "No help on nosuch."},
        {"welcome", FILE_BLURB, "No file welcome."},
        {"LogOn", FILE_BLURB, ""},
        {"logoff", FILE_BLURB, ""},
        {"a:b", FILE_HELP, "No help on a:b."},
        {"../secret", FILE_HELP, "No help on ../secret."},  // a typed topic stays inside the help directory
    };
    write("secret.hlp", "must not show");
    for (const Case& c : cases) {
        console.text.clear();
        showFile(b, c.name, c.kind);
        if (*c.shown)
            EXPECT_NE(console.text.find(c.shown), std::string::npos) << c.name << ": " << console.text;
        else
            EXPECT_EQ(console.text.find_first_not_of("\r\n "), std::string::npos) << c.name << ": " << console.text;
        EXPECT_EQ(console.text.find("must not show"), std::string::npos);
    }
}

TEST_F(ShowFileTest, HelpTopicsAreListedWithTheirDescriptions) {
    write("help/dohelp.hlp", "x\n");
    write("help/mail.hlp", "x\n");
    write("help/MAILNET.HLP", "x\n");
    write("help/rooms.hlp", "x\n");
    write("help/dir.dir", "mail.hlp Private mail\nrooms.hlp Rooms and floors\n");
    listHelpTopics(b, "ma");
    EXPECT_NE(console.text.find("mail     - Private mail"), std::string::npos) << console.text;
    EXPECT_NE(console.text.find("mailnet"), std::string::npos);
    EXPECT_EQ(console.text.find("rooms"), std::string::npos);
    console.text.clear();
    listHelpTopics(b, "");
    EXPECT_EQ(console.text.find("dohelp"), std::string::npos);
    EXPECT_NE(console.text.find("rooms    - Rooms and floors"), std::string::npos);
}

TEST_F(ShowFileTest, ShippedHelpAndBlurbsAreAllThere) {
    b.cfg.helpDir = sourceDir() + "/skel/help";
    b.cfg.blurbDir = sourceDir() + "/skel/blurbs";
    for (const char* n : {"dohelp", "policy", "config", "zbatchup"}) {
        console.text.clear();
        showFile(b, n, FILE_HELP);
        EXPECT_EQ(console.text.find("No help"), std::string::npos) << n;
    }
    for (const char* n :
         {"welcome", "nochat", "closed", "closednd", "newuser", "newconfg", "password", "quicktut", "needreg",
          "needend", "reregis", "newroom", "unlogopn", "unlogclo", "wcdown", "entry", "wcupload", "asciiup"}) {
        console.text.clear();
        showFile(b, n, FILE_BLURB);
        EXPECT_EQ(console.text.find("No file"), std::string::npos) << n;
    }
}

// The console copy of a help file is held across its lines, but the sysop sees the page before the
// board waits at its pause, and the rest when the file ends.
TEST_F(ShowFileTest, HeldConsoleCopyIsShownBeforeEachPauseAndAtTheEnd) {
    // The sysop answers a pause once its prompt is on the screen (or, should it never get there, after
    // many looks, so that the test ends); the console's descriptor is always readable, so no wait blocks.
    struct SysopAtPause : CapturedConsole {
        int fds[2] = {-1, -1};
        size_t answeredAt = 0;
        int looks = 0;
        std::vector<std::string> seenAtKey;
        SysopAtPause() {
            EXPECT_EQ(pipe(fds), 0);
            EXPECT_EQ(::write(fds[1], "k", 1), 1);
        }
        ~SysopAtPause() override {
            close(fds[0]);
            close(fds[1]);
        }
        int waitFd() const override { return fds[0]; }
        bool keyWaiting() override {
            bool prompt = text.size() != answeredAt && text.ends_with("MORE");
            return prompt || ++looks > 1000;
        }
        int getKey() override {
            seenAtKey.push_back(text);
            answeredAt = text.size();
            looks = 0;
            return ' ';
        }
    } sysop;
    b.console = &sysop;
    b.cfg.morePromptExpert = "MORE";
    b.call.curUser.userFlags |= USER_EXPERT;
    b.call.curUser.screenHeight = 4;
    std::string file;
    for (int i = 1; i <= 6; ++i) file += " line" + std::to_string(i) + "\n";  // a paragraph a line
    write("help/paged.hlp", file);
    showFile(b, "paged", FILE_HELP);
    ASSERT_FALSE(sysop.seenAtKey.empty());
    const std::string& atPause = sysop.seenAtKey.front();
    EXPECT_TRUE(atPause.ends_with(" line3 \nMORE")) << atPause;
    EXPECT_NE(sysop.text.find(" line6 "), std::string::npos) << sysop.text;
}

}  // namespace

// A help file that is not text (zeroed, random, a bell-and-NUL binary, a huge file) goes to nobody: the
// caller hears of no such help, the operator is told which file is damaged.
TEST_F(ShowFileTest, DamagedFilesAreShownToNobody) {
    std::string random;
    for (int i = 0; i < 4096; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 256));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"zeroed", std::string(512, '\0')},
        {"random", random},
        {"a NUL in text", std::string("Line one\nLine\0two\n", 18)},
        {"huge", std::string((4 << 20) + 1, 'x')},
    };
    for (const Case& c : cases) {
        console.text.clear();
        std::ofstream("help/broken.hlp", std::ios::binary) << c.bytes;
        showFile(b, "broken", FILE_HELP);
        EXPECT_NE(console.text.find("No help on broken."), std::string::npos) << c.what << ": " << console.text;
        EXPECT_NE(console.text.find("help/broken.hlp"), std::string::npos) << c.what << ": the operator is told";
        EXPECT_EQ(console.text.find("Line"), std::string::npos) << c.what;
        EXPECT_EQ(b.call.outputState, OUT_NORMAL) << c.what;
    }
    // Escape codes, a bell, form feeds, tabs and CR LF are text a terminal shows.
    console.text.clear();
    write("help/ansi.hlp", "\x1b[1mBold\x1b[0m\tand\a a bell\r\n\fNext page\x1a");
    showFile(b, "ansi", FILE_HELP);
    EXPECT_NE(console.text.find("Bold"), std::string::npos) << console.text;
    EXPECT_NE(console.text.find("Next page"), std::string::npos) << console.text;
}

}  // namespace vlmr
