// Logging in and out over a real socket-pair line: time limits on a settable clock, the birthday
// greeting, old clear-text passwords, wrong passwords, the password rule of new accounts, names that
// are refused, and answers too long or not text at all.
#include <gtest/gtest.h>

#include "commands/handlers.h"
#include "commands/login.h"
#include "core/dates.h"
#include "core/password.h"
#include "core/stringutil.h"
#include "core/timer.h"
#include "tests/support/tempdir.h"
#include "tests/unit/commands/accountboard.h"

namespace {

using Script = std::vector<PairLine::Step>;

class LoginTest : public AccountBoard {
protected:
    // Logs `name` in, answering the password prompt (and what `more` adds); what the board sent.
    std::string logIn(const std::string& name, const std::string& password, Script more = {}) {
        Script s{{"password", password + "\r"}};
        s.insert(s.end(), more.begin(), more.end());
        return talk(s, [&] { login(b, name); });
    }
    std::string logOut() {
        return during("", [&] { logout(b, LogoutMode::Stay); });
    }
    void setDay(int day, int hour = 12) { clock.set(LocalTime{2026, 3, day, hour, 0, 0, 0, 6}); }
};

TEST_F(LoginTest, DailyLimitCarriesOverTheDayAndRenewsTheNext) {
    b.cfg.defaultTimeLimit = 60;
    int slot = account("Ann", "pass1234");
    std::string out = logIn("Ann", "pass1234");
    ASSERT_TRUE(b.call.loggedIn) << out;
    EXPECT_EQ(b.call.callLimit, 60);
    clock.advanceMs(20 * 60 * 1000);
    logOut();
    EXPECT_EQ(stored(slot).minutesLeft, 40);

    setDay(14, 18);  // later the same day: what was left
    logIn("Ann", "pass1234");
    EXPECT_EQ(b.call.callLimit, 40);
    clock.advanceMs(30 * 60 * 1000);
    logOut();
    EXPECT_EQ(stored(slot).minutesLeft, 10);

    setDay(15, 9);  // the next day: the full limit
    logIn("Ann", "pass1234");
    ASSERT_TRUE(b.call.loggedIn);
    EXPECT_EQ(b.call.callLimit, 60);
    clock.advanceMs(60 * 60 * 1000 - 10 * 1000);
    logOut();

    // Nothing left today: refused before any greeting, and the call ends.
    out = logIn("Ann", "pass1234");
    EXPECT_TRUE(has(out, "[T103]")) << out;
    for (int n = 122; n <= 126; ++n) EXPECT_FALSE(has(out, "[T" + std::to_string(n) + "]")) << out;
    EXPECT_FALSE(b.call.loggedIn);
    EXPECT_FALSE(line.dtr) << "the call ends";
}

TEST_F(LoginTest, OwnLimitAndNoLimit) {
    b.cfg.defaultTimeLimit = 60;
    int slot = account("Ann", "pass1234");
    UserRecord rec = stored(slot);
    rec.timeLimit = 255;  // no limit
    writeUser(b, rec, slot);
    logIn("Ann", "pass1234");
    EXPECT_EQ(b.call.callLimit, 0);
    logOut();
    rec = stored(slot);
    rec.timeLimit = 15;
    writeUser(b, rec, slot);
    setDay(20);
    logIn("Ann", "pass1234");
    EXPECT_EQ(b.call.callLimit, 15);
}

TEST_F(LoginTest, BirthdayIsAskedOnceAndGreetedOnceOnTheFirstCallAfterIt) {
    b.cfg.flags2 |= CFG2_BIRTHDAY;
    int slot = account("Ann", "pass1234");
    UserRecord rec = stored(slot);
    rec.lastCallDay = packDate(126, 3, 5);
    writeUser(b, rec, slot);

    // Asked month and day (an abort asks again); the 10th passed since the call on the 5th.
    std::string out =
        logIn("Ann", "pass1234",
              {{"birthday month", "3\r"}, {"birthday date", "\x03"}, {"birthday date", "10\r"}, {"Msg: ", "\r"}});
    ASSERT_TRUE(b.call.loggedIn) << out;
    EXPECT_EQ(b.call.curUser.birthMonth, 3);
    EXPECT_EQ(b.call.curUser.birthDay, 10);
    EXPECT_TRUE(has(out, "[T139]")) << out;
    EXPECT_TRUE(has(out, "[T141]")) << "four days late";
    logOut();

    out = logIn("Ann", "pass1234");
    ASSERT_FALSE(ended) << "the call goes on: " << out;
    EXPECT_FALSE(has(out, "[T139]")) << "not again on the same day: " << out;
    EXPECT_FALSE(has(out, "birthday month")) << out;
    logOut();
    setDay(16);
    out = logIn("Ann", "pass1234");
    ASSERT_FALSE(ended) << "the call goes on: " << out;
    EXPECT_FALSE(has(out, "[T139]")) << "nor on a later day: " << out;
}

TEST_F(LoginTest, ClearTextPasswordOfAnOldRecordWorksOnceAndLeavesOnlyItsHash) {
    int slot = account("Ann", "");
    UserRecord rec = stored(slot);
    rec.password = "Secret42";  // as an old board stored it
    writeUser(b, rec, slot);

    logIn("Ann", "SECRET42");
    ASSERT_TRUE(b.call.loggedIn);
    EXPECT_TRUE(isPasswordHash(stored(slot).password));
    std::string file = toLowerAscii(readText("vlmrlog.sys"));
    EXPECT_EQ(file.find("secret42"), std::string::npos) << "no clear text left in the user log";
    logOut();
    logIn("Ann", "secret42");
    EXPECT_TRUE(b.call.loggedIn) << "the hash takes the same password";
}

TEST_F(LoginTest, OldPasswordOutsideTheRuleMustBeReplacedBeforeGettingIn) {
    int slot = account("Ann", "");
    UserRecord rec = stored(slot);
    rec.password = "oldpass";  // no digit
    writeUser(b, rec, slot);

    std::string out = logIn("Ann", "oldpass",
                            {{"Enter new password", "short\r"},
                             {"Enter new password", "newpass1\r"},
                             {"confirm", "newpass2\r"},
                             {"Enter new password", "newpass1\r"},
                             {"confirm", "NEWPASS1\r"}});
    ASSERT_TRUE(b.call.loggedIn) << out;
    EXPECT_TRUE(has(out, "[T17]")) << "no digit";
    EXPECT_TRUE(has(out, "Didn't match!")) << out;
    logOut();
    EXPECT_TRUE(checkPassword(stored(slot).password, "newpass1").match);
    EXPECT_FALSE(checkPassword(stored(slot).password, "oldpass").match);
}

TEST_F(LoginTest, ThreeWrongPasswordsHangUpAndAreLogged) {
    account("Ann", "pass1234");
    std::string out;
    for (int i = 0; i < 3 && !ended; ++i) out += logIn("Ann", "wrong999");
    EXPECT_TRUE(ended) << out;
    EXPECT_FALSE(line.dtr) << "hung up";
    EXPECT_FALSE(b.call.loggedIn);
    EXPECT_EQ(b.call.pwFailures, 3);
}

TEST_F(LoginTest, AFailingAddressWaitsBeforeEitherLoginCommandAndAnotherDoesNot) {
    account("Ann", "pass1234");
    b.call.callerIdText = "10.1.1.1";
    for (int i = 0; i < 4; ++i) b.loginThrottle.noteFailure("10.1.1.1", clock);
    const uint16_t delay = b.loginThrottle.verdict("10.1.1.1", clock).delay;
    ASSERT_GT(delay, 0);
    auto tenths = [&] { return tenthsOfDay(clock.now()); };
    for (int code : {8, 9}) {  // "l" and ".l name"
        SCOPED_TRACE(code);
        b.call.menuArg = "Ann";
        uint32_t before = tenths();
        Script s = {{"password", "\x03"}};
        if (code == 8) s.insert(s.begin(), {"name", "Ann\r"});
        talk(s, [&] { loginCommand(b, code); });
        EXPECT_GE(tenths() - before, delay);
    }
    b.call.callerIdText = "10.1.1.2";
    uint32_t before = tenths();
    talk({{"name", "Ann\r"}, {"password", "pass1234\r"}}, [&] { loginCommand(b, 8); });
    EXPECT_LT(tenths() - before, delay) << "another address waits for nothing";
    EXPECT_TRUE(b.call.loggedIn);
}

TEST_F(LoginTest, NewUserPasswordRule) {
    struct Case {
        Script script;
        const char* shows;
    };
    const Case refused[] = {
        {{{"abort", "ab12\r"}, {"abort", "\r"}}, "[T17]"},     // too short, then blank: no account
        {{{"abort", "abcdefg\r"}, {"abort", "\r"}}, "[T17]"},  // no digit
        {{{"abort", "1234567\r"}, {"abort", "\r"}}, "[T17]"},  // no letter
        {{{"abort", "abc1234\r"}, {"confirm", "abc1235\r"}, {"abort", "\r"}}, "Didn't match!"},
        {{{"abort", "abc1234\r"}, {"confirm", "abc1234\r"}, {"Ok?", "n"}, {"abort", "\r"}}, "Ok?"},
        {{{"abort", "\x03"}}, "Password"},  // aborted
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.shows);
        std::string out = talk(c.script, [&] { newUser(b, "Zed"); });
        EXPECT_TRUE(has(out, c.shows)) << out;
        EXPECT_FALSE(b.call.loggedIn);
        std::string name = "Zed";
        UserRecord rec;
        EXPECT_LT(findUser(b, true, name, rec), 0) << "nothing stored";
    }
    // The confirmation is compared ignoring case; then the terminal questions of a non-expert.
    std::string out = talk({{"abort", "abc1234\r"},
                            {"confirm", "ABC1234\r"},
                            {"Ok?", "y"},
                            {"expert", "n"},
                            {"ONE line", "y"},
                            {"width", "72\r"},
                            {"length", "30\r"},
                            {"tutorial", "n"},
                            {"Msg: ", "\r"}},  // the Lobby's notice of the new user, read
                           [&] { newUser(b, "Zed"); });
    ASSERT_TRUE(b.call.loggedIn) << out;
    EXPECT_EQ(b.call.curUser.screenWidth, 72);
    EXPECT_EQ(b.call.curUser.screenHeight, 30);
    EXPECT_TRUE(has(out, "Welcome to Zed, a new user...")) << "the notice in the Lobby: " << out;
    EXPECT_TRUE(has(out, "[T53]")) << out;
}

TEST_F(LoginTest, WelcomeMailReachesTheNewUserAndIsAnnouncedAtTheNextLogin) {
    writeBytes("newnov.mai", {'H', 'e', 'l', 'l', 'o', ' ', 'n', 'o', 'v', 'i', 'c', 'e', '\n'});
    talk({{"abort", "abc1234\r"},
          {"confirm", "abc1234\r"},
          {"Ok?", "y"},
          {"expert", "n"},
          {"ONE line", "y"},
          {"width", "80\r"},
          {"length", "24\r"},
          {"tutorial", "n"},
          {"Msg: ", "\r"}},
         [&] { newUser(b, "Zed"); });
    ASSERT_TRUE(b.call.loggedIn);
    int slot = b.call.curLogSlot;
    EXPECT_NE(b.call.curUser.mailNo[0], 0u) << "in the caller's mailbox";
    logOut();
    EXPECT_NE(stored(slot).mailNo[0], 0u) << "and in the user log";

    setDay(15);
    std::string out = logIn("Zed", "abc1234", {{"read your new mail now", "n"}});
    EXPECT_TRUE(has(out, "* You have new private Mail in Mail> *")) << out;
    EXPECT_TRUE(has(out, "[T104]")) << out;
}

TEST_F(LoginTest, RefusedNamesStoreNothing) {
    const char* names[] = {"Sysop Jr", "The Vellmor Fan", "new", "me@home", "1234", "Jos\xe9", "Abcdefghijklmnopqrstu"};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        // No answers: a new-user question would wait for one until the idle time-out.
        std::string out = during("", [&] { login(b, n); });
        EXPECT_TRUE(has(out, "[T15]")) << out;
        EXPECT_FALSE(has(out, "new user")) << out;
    }
    for (const std::string& name : b.usernames) EXPECT_TRUE(name.empty()) << name;
}

TEST_F(LoginTest, LongAndBinaryAnswersAreCutToTheirFields) {
    // The name at the Login prompt: 8-bit and control bytes dropped, cut at 19 characters; the
    // password cut at 19; a width out of bounds asked again.
    std::string pw;
    while (pw.size() < 40) pw += "q1";
    std::string out = talk({{"name",
                             "Abc\xe9\x01"
                             "defghijklmnopqrstuvwxyz\r"},
                            {"new user", "y"},
                            {"abort", pw + "\r"},
                            {"confirm", pw + "\r"},
                            {"Ok?", "y"},
                            {"expert", "n"},
                            {"ONE line", "y"},
                            {"width", "5000\r"},
                            {"width", "80\r"},
                            {"length", "24\r"},
                            {"tutorial", "n"},
                            {"Msg: ", "\r"}},
                           [&] { loginCommand(b, 8); });
    ASSERT_TRUE(b.call.loggedIn) << out;
    EXPECT_EQ(b.call.curUser.userName, "Abcdefghijklmnopqrs");
    EXPECT_TRUE(has(out, "Must be no more than 132")) << out;
    EXPECT_EQ(b.call.curUser.screenWidth, 80);
    int slot = b.call.curLogSlot;
    logOut();
    EXPECT_TRUE(isPasswordHash(stored(slot).password));
    EXPECT_TRUE(checkPassword(stored(slot).password, pw.substr(0, 19)).match) << "its first 19 characters";
}

TEST_F(LoginTest, LoginWhileLoggedInShowsText4) {
    account("Ann", "pass1234");
    logIn("Ann", "pass1234");
    ASSERT_TRUE(b.call.loggedIn);
    std::string out = during("", [&] { loginCommand(b, 8); });
    EXPECT_TRUE(has(out, "[T4]")) << out;
}

}  // namespace
