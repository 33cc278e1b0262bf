// The questionnaire and "regis.mai": a closed board's "leave info" (the password kept only as its
// hash), the rules of the answers, the sysop turning entries into accounts and registration records.
#include <gtest/gtest.h>

#include "commands/login.h"
#include "commands/registration.h"
#include "core/password.h"
#include "core/stringutil.h"
#include "formats/registrationrecord.h"
#include "platform/file.h"
#include "tests/support/tempdir.h"
#include "tests/unit/commands/accountboard.h"

namespace vlmr {

namespace {

using Script = std::vector<PairLine::Step>;

// Plays scripted callers against the sign-up questionnaire and then the sysop's pass over what
// they left. A script pairs the prompt to wait for with the keys to send. The tests look at three
// places in turn: the text the caller saw, the lines in kRegistrationsFile, and the user and
// registration records made from them. The order matters, as processRegistrations works on entries
// that an earlier login or registerCaller has completed.
class RegistrationTest : public AccountBoard {
protected:
    void SetUp() override {
        AccountBoard::SetUp();
        // The ~ widens the flag to int, so the result is cast back to the byte; the other flags
        // keep their values. A test that wants an open board sets the bit again itself.
        b.cfg.flags &= static_cast<uint8_t>(~CFG_OPEN);  // a closed board
    }
    // The answers of fields 2..8 in order, then "Correct".
    static Script personal(const std::string& first = "grace") {
        // The replies are in lower case so that the tests can see the capitals put in on storing.
        // Middle init and Phone 2 are left empty. "Correct" takes a single key without a return
        // and stays the last step, so a test can change the outcome through back().
        return {{"First name", first + "\r"},
                {"Middle init", "\r"},
                {"Last name", "hopper\r"},
                {"Address", "1 navy yard\r"},
                {"City", "arlington va\r"},
                {"Phone 1", "555-0100\r"},
                {"Phone 2", "\r"},
                {"Correct", "y"}};
    }
};

TEST_F(RegistrationTest, ClosedBoardLeaveInfoKeepsOnlyThePasswordsHash) {
    // This account has to exist before the script runs, or "taken name" would be accepted at the
    // first Login name prompt.
    account("Taken Name", "pass1234");
    b.call.callerIdText = "5550199";  // what the modem's caller id gave
    Script s = {{"leave info", "y"},
                {"Login name", "taken name\r"},  // an existing account: text 46, asked again
                {"Login name", "grace hopper\r"},
                {"Password", "ab1\r"},  // under 4 characters: text 17
                {"Password", "Cobol59\r"}};
    Script p = personal("");  // an empty first name: text 49, asked again
    // personal("") answers the first prompt with a bare return. The repeated prompt comes straight
    // after it, so the good answer goes in at index 1, ahead of Middle init.
    p.insert(p.begin() + 1, {"First name", "grace\r"});
    s.insert(s.end(), p.begin(), p.end());
    std::string out = talk(s, [&] { login(b, "Grace Hopper"); });
    EXPECT_TRUE(has(out, "[T46]")) << out;
    EXPECT_TRUE(has(out, "[T17]")) << out;
    EXPECT_TRUE(has(out, "[T49] First name")) << out;
    EXPECT_FALSE(has(out, "Cobol59")) << "not shown back";
    EXPECT_FALSE(b.call.loggedIn);

    std::string mai = readText(kRegistrationsFile);
    // The text is lowered before the search, so a copy of the password stored in another letter
    // case would be found too.
    EXPECT_EQ(toLowerAscii(mai).find("cobol59"), std::string::npos) << mai;
    std::vector<std::string> lines;
    // Splits at each newline; text after the last newline would not be counted. The ten lines are
    // the heading, the login name, the password hash and the seven answers, with an empty answer
    // still taking up its line.
    for (size_t at = 0, nl; (nl = mai.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(mai.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 10u) << mai;
    EXPECT_EQ(lines[0], "New user:5550199");
    EXPECT_EQ(lines[1], "Grace Hopper");
    EXPECT_TRUE(isPasswordHash(lines[2])) << lines[2];
    EXPECT_EQ(lines[3], "Grace");
    EXPECT_EQ(lines[4], "") << "an optional field left empty";
    EXPECT_EQ(lines[6], "1 Navy Yard");

    // The sysop makes the account from the entry: the password that was typed gets in.
    // ... and writes the new user a mail.
    out =
        talk({{"Confirm", "y"}, {"Register", "y"}, {"Send mail", "y"}, {"", "Welcome aboard.\r\r"}, {"Entry cmd", "s"}},
             [&] { processRegistrations(b, true); });
    EXPECT_FALSE(fileExists(kRegistrationsFile)) << out;
    std::string name = "Grace Hopper";
    UserRecord rec;
    // A failed search gives -1, which the next check stops on before the slot is used as an index.
    int slot = findUser(b, true, name, rec).slot.value_or(-1);
    ASSERT_GE(slot, 0) << out;
    EXPECT_TRUE(rec.userFlags & USER_REGISTERED);
    // Typed as Cobol59 and matched here in capitals: the hash does not depend on the letter case
    // typed.
    EXPECT_TRUE(checkPassword(rec.password, "COBOL59").match);
    EXPECT_NE(rec.mailNo[0], 0u) << "the sysop's mail is in the new mailbox: " << out;
    auto data = readBytes(kRegistrationDataFile);
    // Records lie in the file by user slot: slot n starts at n * kSize, so the file must reach (n
    // + 1) * kSize. The size is checked first because subspan beyond the end is undefined.
    ASSERT_GE(data.size(), (static_cast<size_t>(slot) + 1) * RegistrationRecord::kSize);
    RegistrationRecord reg = RegistrationRecord::decode(
        std::span<const uint8_t>(data).subspan(static_cast<size_t>(slot) * RegistrationRecord::kSize));
    // The fields follow the order of the questions, so index 2 is the last name and 4 the city.
    EXPECT_EQ(reg.field[0], "Grace");
    EXPECT_EQ(reg.field[2], "Hopper");
    EXPECT_EQ(reg.field[4], "Arlington Va");
}

TEST_F(RegistrationTest, OverLongAnswersAreCutToTheirFields) {
    account("Ann", "pass1234");
    b.cfg.flags |= CFG_OPEN;
    std::string out = talk({{"password", "pass1234\r"}}, [&] { login(b, "Ann"); });
    ASSERT_TRUE(b.call.loggedIn) << out;
    std::string longAnswer = std::string(60, 'x') + "\r";
    // A caller who is logged in is not asked for a login name or password; the script starts at
    // the first name.
    out = talk({{"First name", longAnswer},
                {"Middle init", "abc\r"},
                {"Last name", longAnswer},
                {"Address", longAnswer},
                {"City", longAnswer},
                {"Phone 1", longAnswer},
                {"Phone 2", longAnswer},
                {"Correct", "y"}},
               [&] { registerCaller(b); });
    std::string mai = readText(kRegistrationsFile);
    EXPECT_NE(mai.find("Registration:"), std::string::npos) << mai;
    EXPECT_NE(mai.find("\nAnn\n"), std::string::npos) << mai;
    // The 60 letters come back as a capital X and 12 more, and "abc" as "A". The newlines around
    // them show that nothing longer was stored on either line.
    EXPECT_NE(mai.find("\nX" + std::string(12, 'x') + "\nA\n"), std::string::npos) << "13 and 1 characters: " << mai;
    EXPECT_EQ(mai.find(std::string(42, 'x')), std::string::npos) << "nothing past 41: " << mai;
}

TEST_F(RegistrationTest, QuitKeepsNothingAndAnEntryForATakenNameIsDropped) {
    Script quit = {{"Login name", "ann\r"}, {"Password", "abcd1\r"}};
    Script p = personal();
    // Replaces the "y" at the Correct prompt, so all the fields are answered before the caller
    // quits.
    p.back().second = "q";
    quit.insert(quit.end(), p.begin(), p.end());
    talk(quit, [&] { EXPECT_FALSE(registerCaller(b)); });
    EXPECT_FALSE(fileExists(kRegistrationsFile));

    // Completed, then the name taken before the sysop gets to it: text 79, the entry is dropped.
    Script done = {{"Login name", "ann\r"}, {"Password", "abcd1\r"}};
    p = personal();
    done.insert(done.end(), p.begin(), p.end());
    talk(done, [&] { EXPECT_TRUE(registerCaller(b)); });
    // The account is made after registerCaller has accepted the name, since the questionnaire
    // would refuse a name already taken.
    int ann = account("Ann", "pass1234");
    std::string out = talk({{"Confirm", "y"}, {"Register", "y"}}, [&] { processRegistrations(b, true); });
    EXPECT_TRUE(has(out, "[T79]")) << out;
    EXPECT_FALSE(stored(ann).userFlags & USER_REGISTERED);
    // The dropped entry carried abcd1; the account keeps its own password and stays unregistered.
    EXPECT_TRUE(checkPassword(stored(ann).password, "pass1234").match);
    EXPECT_FALSE(fileExists(kRegistrationsFile));
}

}  // namespace

}  // namespace vlmr
