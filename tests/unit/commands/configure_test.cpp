// The Configure menu over a real line: every item changes a copy, "Quit and save" stores it (at once,
// for the rest of the call), a "No" to the save keeps what was there.
#include <gtest/gtest.h>

#include "commands/configure.h"
#include "term/output.h"
#include "tests/unit/commands/accountboard.h"

namespace vlmr {

namespace {

using Script = std::vector<PairLine::Step>;

// Runs the Configure menu against a scripted line and checks what ends up in the current user's
// record. Each script step pairs a prompt with the keys typed in answer to it. configureWith adds
// the steps that leave the menu and answer the save question, so a test lists only the items it
// touches. The tests set up the record through u(), run the menu, then read the same record back
// or search the returned output.
class ConfigureTest : public AccountBoard {
protected:
    // Runs the menu: `steps`, then Quit and save with `save`.
    std::string configureWith(Script steps, bool save = true) {
        // The script must leave the menu at its own prompt, since this step answers that one. The
        // steps are a by-value copy, so the const case table stays unchanged.
        steps.push_back({"Configure: ", "q"});
        steps.push_back({"Confirm save", save ? "y" : "n"});
        return talk(steps, [&] { configure(b); });
    }
    // A reference to the live record, so assigning through it sets what the menu starts from.
    UserRecord& u() { return b.call.curUser; }
};

TEST_F(ConfigureTest, EachItemChangesItsField) {
    struct Case {
        const char* name;
        Script steps;
        // The flag checks return a masked integer, which becomes a bool here: a set bit of any
        // value counts as true.
        std::function<bool(const UserRecord&)> holds;
    };
    // Where a prompt appears twice, the first answer is refused: width 19 is asked again, then 40
    // is stored. Terminal number 2 is stored as termType 1, since the typed number counts from 1
    // and the field from 0.
    const Case cases[] = {
        {"expert",
         {{"Configure: ", "e"}, {"expert", "y"}},
         [](const UserRecord& r) { return r.userFlags & USER_EXPERT; }},
        {"linefeeds off",
         {{"Configure: ", "l"}, {"linefeeds", "n"}},
         [](const UserRecord& r) { return !(r.userFlags & USER_LINEFEEDS); }},
        {"nulls",
         {{"Configure: ", "n"}, {"# nulls", "40\r"}, {"# nulls", "5\r"}},  // 40 is over 32: asked again
         [](const UserRecord& r) { return r.nulls == 5; }},
        {"width",
         {{"Configure: ", "w"}, {"screen width", "19\r"}, {"screen width", "40\r"}},
         [](const UserRecord& r) { return r.screenWidth == 40; }},
        {"height",
         {{"Configure: ", "z"}, {"screen height", "0\r"}},
         [](const UserRecord& r) { return r.screenHeight == 0; }},
        {"terminal",
         {{"Configure: ", "y"}, {"terminal number", "2\r"}},
         [](const UserRecord& r) { return r.termType == 1; }},
        {"last old",
         {{"Configure: ", "o"}, {"Print last old", "y"}},
         [](const UserRecord& r) { return r.userFlags & USER_LASTOLD; }},
        {"prompt each off",
         {{"Configure: ", "p"}, {"Prompt after each", "n"}},
         [](const UserRecord& r) { return !(r.userFlags & USER_PROMPTEACH); }},
        {"time left",
         {{"Configure: ", "t"}, {"Show time left", "y"}},
         [](const UserRecord& r) { return r.userFlags & USER_SHOWTIME; }},
        {"floor name turns floors on",
         {{"Configure: ", "s"}, {"floor name", "y"}},
         [](const UserRecord& r) { return (r.userFlags & USER_FLOORNAME) && (r.userFlags & USER_FLOORS); }},
        {"UTF-8 terminal",
         {{"Configure: ", "u"}, {"UTF-8", "y"}},
         [](const UserRecord& r) { return r.charset == CHARSET_UTF8; }},
        {"the PC's characters",
         {{"Configure: ", "u"}, {"UTF-8", "n"}},
         [](const UserRecord& r) { return r.charset == CHARSET_CP437; }},
        {"forwarding",
         {{"Configure: ", "m"}, {"system to forward to", "farside\r"}, {"name to forward to", "ann b\r"}},
         [](const UserRecord& r) { return r.forwardSystem == "farside" && r.forwardName == "ann b"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case, so a value saved by an earlier one cannot satisfy a later
        // check.
        u() = UserRecord{};
        // Both flags start on; otherwise the two "off" cases would hold without the menu changing
        // anything.
        u().userFlags = USER_LINEFEEDS | USER_PROMPTEACH;
        u().screenWidth = 80;
        std::string out = configureWith(c.steps);
        EXPECT_TRUE(c.holds(u())) << out;
    }
}

TEST_F(ConfigureTest, FloorsOffLaterKeepsTheFloorNameOptionAndNoToTheSaveKeepsEverything) {
    u().userFlags = USER_FLOORS | USER_FLOORNAME;
    configureWith({{"Configure: ", "f"}, {"by floor", "n"}});
    EXPECT_FALSE(u().userFlags & USER_FLOORS);
    // The link runs one way: turning the floor name on also turns floors on, but turning floors
    // off leaves the name option set.
    EXPECT_TRUE(u().userFlags & USER_FLOORNAME);

    u().screenWidth = 80;
    // "d" is pressed before the refused save, so the output shows 40 while the record keeps 80.
    std::string out = configureWith({{"Configure: ", "w"}, {"screen width", "40\r"}, {"Configure: ", "d"}}, false);
    EXPECT_TRUE(has(out, "screen width: 40")) << "the display shows the copy: " << out;
    EXPECT_EQ(u().screenWidth, 80) << "not saved";
}

TEST_F(ConfigureTest, TheFloorsQuestionAndTheDisplaySpellSeparate) {
    u().userFlags = USER_FLOORS;
    std::string out = configureWith(
        {{"Configure: ", "d"}, {"Configure: ", "f"}, {"Separate rooms by floor? (Y/N): ", "n"}, {"Configure: ", "d"}},
        false);
    EXPECT_TRUE(has(out, "\rSeparate rooms by floor, Don't show floor name")) << out;
    EXPECT_TRUE(has(out, "\rDon't separate rooms by floor, Don't show floor name")) << out;
    // Without its first letter, the search catches the misspelling with either a capital or a
    // small s.
    EXPECT_FALSE(has(out, "eperate")) << out;
}

TEST_F(ConfigureTest, AGuestsChangesTakeEffectAtOnceForTheCall) {
    ASSERT_FALSE(b.call.loggedIn);
    configureWith({{"Configure: ", "w"}, {"screen width", "30\r"}});
    EXPECT_EQ(u().screenWidth, 30);
    // The text is 48 characters long: it fits a line of 80 but must break at 30.
    std::string out = during("", [&] { putText(b, "one two three four five six seven eight nine ten"); });
    size_t one = out.find("one"), ten = out.find("ten");
    // Stops here if "ten" is missing, as the substring length below is computed from its position.
    ASSERT_NE(ten, std::string::npos) << out;
    EXPECT_NE(out.substr(one, ten - one).find('\r'), std::string::npos) << "wrapped at 30 at once: " << out;
}

}  // namespace

}  // namespace vlmr
