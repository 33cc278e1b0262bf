// Who may use and who sees the rows of a key table, and the margin directives of help files.
#include <gtest/gtest.h>

#include "core/board.h"
#include "text/menurules.h"
#include "text/showfiledirective.h"

namespace vlmr {

namespace {

// Asks the menu rules which rows of a small key table a caller may use, which ones a list shows
// and which one a typed key finds. The tests pick rows by their index here, so inserting or moving
// one changes what they check; the zero row closes the table. Permission for control-L and the
// reading of margin lines in help files are tested separately, without the table.
const KeyRow kTable[] = {
    {KEY_CONTROL_L, "", 0, 39},      {'!', "!", 0, 1}, {'A', "Aide cmd ", 0, 2}, {sysopKey('F'), "File message", 0, 3},
    {'d', "read Directory ", 13, 4}, {'x', "", 0, 5},  {0x0A, "Next", 0, 6},     {0},
};

struct Caller {
    const char* who;
    uint16_t flags;
    // Not one of the user flags: the board keeps it in the call, as isRoomAideHere.
    bool roomAideHere;
};

TEST(MenuRules, PrivilegeRulesByCaller) {
    // The order counts: usable[c] in each row below belongs to callers[c], so adding or moving a
    // caller means changing every row and the array size of 5.
    const Caller callers[] = {
        {"guest", 0, false},          {"room aide here", 0, true},         {"aide", USER_AIDE, false},
        {"sysop", USER_SYSOP, false}, {"floors user", USER_FLOORS, false},
    };
    struct Row {
        int index;
        bool usable[5];  // by the callers above, in order
    };
    // For these rows use, listing and key search must all agree, so one expected value serves the
    // three. Rows 0, 5 and 6 would not fit, as they stay unlisted even for a caller who is both
    // sysop and aide.
    const Row rows[] = {
        {1, {false, false, false, false, true}},  // "!": floors only
        {2, {false, true, true, false, false}},   // capital: aides and room aides (not sysop flag alone)
        {3, {false, false, false, true, false}},  // capital with bit 7: sysops only
        {4, {true, true, true, true, true}},      // small letter: everyone
    };
    for (size_t c = 0; c < std::size(callers); ++c) {
        Board b;
        b.call.curUser.userFlags = callers[c].flags;
        b.call.isRoomAideHere = callers[c].roomAideHere;
        for (const Row& r : rows) {
            const KeyRow& row = kTable[r.index];
            EXPECT_EQ(menuRowUsable(b, row), r.usable[c]) << callers[c].who << " row " << r.index;
            EXPECT_EQ(menuRowListed(b, row), r.usable[c]) << callers[c].who << " row " << r.index;
            // Takes off the sysop mark in bit 7, leaving the key a caller can really type: 0xC6
            // becomes 0x46, 'F'.
            int typed = row.key & 0x7F;
            // Compares addresses, so a refused row passes whether the search finds nothing or some
            // other row.
            EXPECT_EQ(findMenuRow(b, kTable, typed) == &row, r.usable[c]) << callers[c].who << " key " << typed;
        }
    }
}

TEST(MenuRules, MatchingFoldsCaseAndSkipsWhatIsNeverListed) {
    Board b;
    // Both flags are needed: the sysop flag alone does not open the aide row that 'a' has to find.
    b.call.curUser.userFlags = USER_SYSOP | USER_AIDE;
    EXPECT_EQ(findMenuRow(b, kTable, 'D'), &kTable[4]);  // typed capital matches the small key
    EXPECT_EQ(findMenuRow(b, kTable, 'a'), &kTable[2]);
    EXPECT_EQ(findMenuRow(b, kTable, 'f'), &kTable[3]);  // bit 7 is no part of the key
    EXPECT_EQ(findMenuRow(b, kTable, 'q'), nullptr);
    EXPECT_EQ(findMenuRow(b, kTable, 0x0A), &kTable[6]);  // control keys match but are never listed
    EXPECT_FALSE(menuRowListed(b, kTable[6]));
    EXPECT_FALSE(menuRowListed(b, kTable[0]));
    EXPECT_FALSE(menuRowListed(b, kTable[5]));  // no label
}

TEST(MenuRules, ControlLForSysopsAndTheConsole) {
    Board b;
    EXPECT_FALSE(controlLAllowed(b));
    b.call.consoleMode = true;
    EXPECT_TRUE(controlLAllowed(b));
    // Switched off again so that the sysop flag has to earn the next permission by itself.
    b.call.consoleMode = false;
    b.call.curUser.userFlags = USER_SYSOP;
    EXPECT_TRUE(controlLAllowed(b));
    b.call.curUser.userFlags = USER_AIDE;
    EXPECT_FALSE(controlLAllowed(b));
}

TEST(ShowFileDirective, MarginLinesAndLinesShownWhole) {
    struct Case {
        const char* line;
        MarginDirective kind;
        int value;
    };
    // The directive's word may be cut short, even to ~f, and its case does not matter; a missing
    // number counts as 0. A closing tilde, a space after the first one or no tilde at all makes
    // the line ordinary text.
    const Case cases[] = {
        {"~lmargin 5", MarginDirective::Left, 5},
        {"~lmarg 5", MarginDirective::Left, 5},
        {"~LMARGIN 12", MarginDirective::Left, 12},
        {"~fmargin 3", MarginDirective::First, 3},
        {"~f 2", MarginDirective::First, 2},
        {"~lmargin", MarginDirective::Left, 0},
        {"~PATH~ and more words", MarginDirective::None, 0},
        {"~margin 5", MarginDirective::None, 0},
        {"~ lmargin 5", MarginDirective::None, 0},
        {"lmargin 5", MarginDirective::None, 0},
        {"", MarginDirective::None, 0},
    };
    for (const Case& c : cases) {
        // Starts at a number no case expects, so "~lmargin" passes only if the call really stores
        // 0.
        int value = -1;
        EXPECT_EQ(marginDirective(c.line, value), c.kind) << c.line;
        if (c.kind != MarginDirective::None) { EXPECT_EQ(value, c.value) << c.line; }
    }
}

}  // namespace

}  // namespace vlmr
