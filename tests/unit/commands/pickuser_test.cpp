// Choosing an account at the "who" prompt, as a caller answers it over a real socket-pair line.
#include <gtest/gtest.h>

#include "commands/pickuser.h"
#include "core/board.h"
#include "tests/support/callerboard.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

class PickUserTest : public ::testing::Test, protected CallerBoard {
protected:
    void SetUp() override {
        b.call.curUser.userFlags = USER_EXPERT;
        b.texts.assign(148, "");
        b.texts[80] = "No %s here.";
        b.texts[102] = "Nobody.";
        b.texts[118] = "Choose from:";
        b.cfg.logSlots = 6;
        ASSERT_TRUE(createUserLog(b).ok());
        b.logFile = openFile(kUserLogFile, "r+b", Share::DenyNone);
        for (const char* name : {"Bob", "Bobby", "Mary Ann", "Rob"}) {
            UserRecord rec;
            ASSERT_GE(makeUser(b, rec, name, ""), 0);
        }
    }

    // The caller types `keys`; pickUser runs while what the board sends is collected.
    int pick(const std::string& keys, std::string& out, UserRecord& rec) {
        line.send(keys);
        int slot = 0;
        out += line.receivedDuring([&] { slot = pickUser(b, rec); });
        return slot;
    }
};

}  // namespace

TEST_F(PickUserTest, AnswersAndWhatTheyGive) {
    struct Case {
        std::string keys;
        std::string name;
        std::string shows;
    };
    std::vector<Case> cases = {
        {"bob\r", "Bob", "Name: Bob"},               // an exact name wins over Bobby
        {"  bobb \r", "Bobby", "Name: Bobby"},       // a unique part, tidied
        {"bo\rrob\r", "Rob", "Choose from:"},        // ambiguous: the names that fit, then again
        {"zed\rann\r", "Mary Ann", "No zed here."},  // unknown, then a part of a two-word name
        {"ob?\rmary\r", "Mary Ann", "Choose from:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string out;
        UserRecord rec;
        int slot = pick(c.keys, out, rec);
        ASSERT_GE(slot, 0) << out;
        EXPECT_EQ(rec.userName, c.name);
        EXPECT_NE(out.find(c.shows), std::string::npos) << out;
    }
}

TEST_F(PickUserTest, ListsOnlyTheNamesThatFitMostRecentFirst) {
    std::string out;
    UserRecord rec;
    EXPECT_EQ(pick("ob?\r\r", out, rec), -1) << "an empty answer chooses nobody";
    size_t list = out.find("Choose from:");
    ASSERT_NE(list, std::string::npos) << out;
    std::string shown = out.substr(list);
    EXPECT_NE(shown.find("Rob, Bobby, Bob"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Mary"), std::string::npos) << shown;

    out.clear();
    EXPECT_EQ(pick("xyz?\r\x03", out, rec), -3) << "control-C aborts";
    EXPECT_NE(out.find("Nobody."), std::string::npos) << out;
}

}  // namespace vlmr
