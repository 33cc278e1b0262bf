// Every expansion code, with and without a caller logged in.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/board.h"
#include "tests/support/tempdir.h"
#include "text/expandcodes.h"

namespace vlmr {

namespace {

// Feeds short templates to the expansion functions and compares the results with exact text. The
// fixture fixes what the codes read: a hand-set clock, names and a caller number on the board, and
// two environment variables, one set and one surely absent. Tests then change the caller's record,
// the working directory or the environment and expand again, so each result has to come from the
// values in force at that moment.
struct ExpandCodesTest : ::testing::Test {
    TempDir dir;
    // Must stay above b, which is built from it: members are constructed in the order they are
    // declared. Day 2 and hour 9 show that neither is padded, while minute 5 has to print as 05.
    ManualClock clock{LocalTime{2026, 12, 2, 9, 5, 0, 0, 3}};
    Board b{clock};

    ExpandCodesTest() {
        b.cfg.systemName = "Harbour Light";
        b.cfg.nodeName = "Harbour";
        b.cfg.nodeId = "US 555 1234";
        b.cfg.sysopName = "Mira";
        b.callerNumber = 1234567;
        setenv("VLMRT_SET", "abc", 1);
        unsetenv("VLMRT_UNSET");
    }
    // The environment belongs to the whole process and would outlive the fixture. The constructor
    // sets the variable with overwrite on, so a test that changes it does not affect the next one.
    ~ExpandCodesTest() override { unsetenv("VLMRT_SET"); }
};

TEST_F(ExpandCodesTest, EachCodeGivesItsValue) {
    std::string cwd = std::filesystem::current_path().string();
    struct Case {
        const char* in;
        std::string out;
    };
    const Case cases[] = {
        {"a~~b", "a~b"},
        {"~VLMRT_SET~x", "abcx"},
        {"~vlmrt_set~", "abc"},     // the name is upper-cased
        {"[~VLMRT_UNSET~]", "[]"},  // unset: gone with its tildes
        {"~VLMRT_SET", "abc"},      // to the end when there is no closing tilde
        {"@@", "@"},
        {"@z", "@z"},
        {"at @", "at @"},
        {"$$", "$"},
        {"$:", cwd},
        {"$;", cwd + "/"},
        {"$d", "2-Dec-26 9:05"},
        {"$D", "2-Dec-26 9:05"},
        {"$#", "1,234,567"},
        {"$t", "Harbour Light"},
        {"$N", "Harbour"},
        {"$i", "US 555 1234"},
        {"$s", "Mira"},
        {"$%VLMRT_SET%!", "abc!"},
        {"[$%VLMRT_UNSET%]", "[]"},
        {"$q", "$q"},
        {"cost $", "cost $"},
        {"@$t", "@$t"},  // the character after @ is taken whatever it is
        {"~COMSPEC~", std::getenv("COMSPEC") ? std::getenv("COMSPEC") : "/bin/sh"},
    };
    for (const Case& c : cases) EXPECT_EQ(expandCodes(b, c.in), c.out) << c.in;
}

TEST_F(ExpandCodesTest, CallerCodesShowTheLoggedInCallerOrAZeroedRecord) {
    // Nobody is logged in yet, so the name is empty and the numbers are zero, but the codes still
    // vanish from the text instead of being left as typed.
    EXPECT_EQ(expandCodes(b, "[@n] @# @b"), "[] 0 0/0");
    b.call.curUser.userName = "Ann Other";
    b.call.curUser.callCount = 12345;
    b.call.curUser.birthMonth = 7;
    b.call.curUser.birthDay = 14;
    b.call.loggedIn = true;
    EXPECT_EQ(expandCodes(b, "@n/@N @# @B"), "Ann Other/Ann Other 12,345 7/14");
}

TEST_F(ExpandCodesTest, RootDirectoryGetsOneSeparator) {
    std::filesystem::current_path("/");
    // The path of the root already ends in a slash, so $; adds none. Elsewhere it gives the
    // directory plus one slash.
    EXPECT_EQ(expandCodes(b, "$;"), "/");
    EXPECT_EQ(expandCodes(b, "$:"), "/");
}

TEST_F(ExpandCodesTest, ForAFormatOnlyTheValuesHaveTheirPercentDoubled) {
    setenv("VLMRT_SET", "%s%n%x", 1);
    // loggedIn stays false here, yet @n must still give this name.
    b.call.curUser.userName = "50% Off";
    // The template's own %s stays single, ready for a later format call, while a value such as 50%
    // Off becomes 50%% Off and so prints as it was.
    EXPECT_EQ(expandCodesForFormat(b, "%s ~VLMRT_SET~ @n $%VLMRT_SET%"), "%s %%s%%n%%x 50%% Off %%s%%n%%x");
    EXPECT_EQ(expandCodes(b, "~VLMRT_SET~ @n"), "%s%n%x 50% Off");
}

TEST_F(ExpandCodesTest, CommasGroupThreeDigits) {
    EXPECT_EQ(withCommas(0), "0");
    EXPECT_EQ(withCommas(999), "999");
    EXPECT_EQ(withCommas(1000), "1,000");
    EXPECT_EQ(withCommas(65535), "65,535");
    // The largest unsigned 32-bit number: it must not turn negative, and its first group has a
    // single digit.
    EXPECT_EQ(withCommas(4294967295LL), "4,294,967,295");
}

}  // namespace

}  // namespace vlmr
