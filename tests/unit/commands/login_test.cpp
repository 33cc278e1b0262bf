// Logging in and out over a real socket-pair line: time limits on a settable clock, the birthday
// greeting, old clear-text passwords, wrong passwords, the password rule of new accounts, names that
// are refused, and answers too long or not text at all.
#include <gtest/gtest.h>

#include "commands/handlers.h"
#include "commands/login.h"
#include "commands/useredit.h"
#include "core/dates.h"
#include "core/password.h"
#include "core/stringutil.h"
#include "core/timer.h"
#include "tests/support/tempdir.h"
#include "tests/unit/commands/accountboard.h"

namespace vlmr {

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
    // The call is over (the board's reset after a call: the line down, the caller logged out), and
    // the next caller is on the line from `address`.
    void nextCall(const std::string& address = "") {
        b.call.online = false;
        if (b.call.loggedIn) logOut();
        line.reconnect();
        b.call = Call{};
        b.call.online = true;
        b.call.curUser.screenWidth = 80;
        b.call.callerIdText = address;
        ended = false;
    }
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

// An account the sysop made (its first use asks the terminal questions) whose call ends at one of
// them keeps the day's minutes: the next call of the day gets in with what is left.
TEST_F(LoginTest, AFirstUseDroppedAtATerminalQuestionKeepsTheDaysMinutes) {
    b.cfg.defaultTimeLimit = 60;
    UserRecord rec;
    int slot = makeUser(b, rec, "Bob", "pass1234").value_or(-1);  // never used: callCount 0, time limit 0
    ASSERT_GE(slot, 0);
    b.modcfg.idleTimeout = 10;  // the caller who is gone is dropped after a second
    const Script answers = {
        {"expert", "n"}, {"ONE line", "y"}, {"width", "80\r"}, {"length", "24\r"}, {"tutorial", "n"}};
    for (size_t dropAt = 0; dropAt < answers.size(); ++dropAt) {
        SCOPED_TRACE(answers[dropAt].first);
        Script s(answers.begin(), answers.begin() + static_cast<long>(dropAt));
        s.push_back({answers[dropAt].first, ""});  // the question comes; the caller is gone (idle drop)
        std::string out = logIn("Bob", "pass1234", s);
        ASSERT_TRUE(ended) << out;
        EXPECT_FALSE(has(out, "[T103]")) << out;
        nextCall();
        UserRecord after = stored(slot);
        EXPECT_EQ(after.lastCallDay, today(clock)) << "logged out as the call ended";
        EXPECT_GE(after.minutesLeft, 55) << "the minutes of the day, less the few used";
        EXPECT_EQ(after.callCount, 0) << "still its first use";
    }
    Script all = answers;
    all.push_back({"Press any key", " "});
    all.push_back({"Msg: ", "\r"});  // the Lobby's notice of the new user
    std::string out = logIn("Bob", "pass1234", all);
    EXPECT_FALSE(has(out, "[T103]")) << out;
    ASSERT_TRUE(b.call.loggedIn) << out;
    EXPECT_GE(b.call.callLimit, 55);
}

// "set Time limit" 0 gives the account the board's default, the minutes left today included: an
// account that had used up its own limit today gets in with the default's minutes.
TEST_F(LoginTest, TimeLimitZeroSetByTheSysopMeansTheBoardsDefault) {
    b.cfg.defaultTimeLimit = 60;
    int slot = account("Ann", "pass1234");
    UserRecord rec = stored(slot);
    rec.timeLimit = 30;
    rec.minutesLeft = 0;
    rec.lastCallDay = today(clock);
    writeUser(b, rec, slot);
    talk({{"User edit", "t"}, {"time", "0\r"}, {"User edit", "q"}, {"Confirm", "y"}}, [&] { editUser(b, slot, rec); });
    EXPECT_EQ(stored(slot).timeLimit, 0);
    EXPECT_EQ(stored(slot).minutesLeft, 60);
    std::string out = logIn("Ann", "pass1234");
    EXPECT_FALSE(has(out, "[T103]")) << out;
    ASSERT_TRUE(b.call.loggedIn) << out;
    EXPECT_EQ(b.call.callLimit, 60);
}

// "Sysop" reaches the sysop's account: the one sysopName names, or, with the shipped "Sysop" that no
// account can take, the account with sysop privileges. An account whose name the rule refuses (made
// before the rule held) still logs in by its name.
TEST_F(LoginTest, SysopReachesTheSysopsAccountWhateverItsName) {
    int ann = account("Ann", "pass1234");
    int sam = account("Sam Smith", "pass1234", USER_SYSOP | USER_AIDE | USER_PERM);
    UserRecord rec = stored(sam);
    b.call.foundLogTabIdx = 0;
    for (size_t i = 0; i < b.logtab.size(); ++i)
        if (b.logtab[i].logSlot == sam) b.call.foundLogTabIdx = static_cast<int>(i);
    updateLogTabFlags(b, rec);
    ASSERT_EQ(b.cfg.sysopName, "Sysop") << "the shipped default";
    EXPECT_EQ(loginNameFor(b, "sysop"), "Sam Smith");
    std::string out = logIn(loginNameFor(b, "SYSOP"), "pass1234");
    ASSERT_TRUE(b.call.loggedIn) << out;
    EXPECT_EQ(b.call.curLogSlot, sam);
    nextCall();

    b.cfg.sysopName = "Ann";  // sysopName names an account: that one, sysop or not
    EXPECT_EQ(loginNameFor(b, "Sysop"), "Ann");
    logIn(loginNameFor(b, "Sysop"), "pass1234");
    EXPECT_EQ(b.call.curLogSlot, ann);
    nextCall();

    UserRecord old;
    int olds = makeUser(b, old, "Old Sysop", "pass1234").value_or(-1);  // as vlmrcnfg once made them
    ASSERT_GE(olds, 0);
    old.callCount = 1;
    writeUser(b, old, olds);
    b.cfg.sysopName = "Old Sysop";
    for (const char* typed : {"Sysop", "old sysop"}) {
        SCOPED_TRACE(typed);
        out = logIn(loginNameFor(b, typed), "pass1234");
        EXPECT_FALSE(has(out, "[T15]")) << out;
        ASSERT_TRUE(b.call.loggedIn) << out;
        EXPECT_EQ(b.call.curLogSlot, olds);
        nextCall();
    }
}

// Wrong passwords against one account, from one address after another: from the third on, every
// further try on it waits its turn, whatever the address, refused unchecked before its turn (the
// right password too); other accounts are untouched; the console is never held. The owner hears of
// the failed tries when he gets in.
TEST_F(LoginTest, WrongPasswordsHoldTheAccountFromEveryAddressAndItsOwnerIsTold) {
    account("Ann", "pass1234");
    account("Bob", "pass5678");
    b.modcfg.idleTimeout = 10;
    nextCall("10.0.0.1");
    for (int i = 0; i < 3 && !ended; ++i) logIn("Ann", "wrong999");
    ASSERT_TRUE(ended) << "three wrong: hung up";

    for (const char* address : {"10.0.0.2", "10.0.0.3"}) {
        SCOPED_TRACE(address);
        nextCall(address);
        std::string out = logIn("Ann", "pass1234");
        EXPECT_TRUE(has(out, "Too many wrong passwords for this account")) << out;
        EXPECT_FALSE(has(out, "Enter password")) << "not asked for: " << out;
        EXPECT_FALSE(b.call.loggedIn);
        EXPECT_EQ(b.call.pwFailures, 1) << "a failed try of the call";
        out = logIn("Bob", "pass5678");
        EXPECT_TRUE(b.call.loggedIn) << "another account gets in at once: " << out;
        EXPECT_FALSE(has(out, "Too many")) << out;
    }

    nextCall();
    b.call.consoleMode = true;  // the console waits for no turn (its keys are the console's, not typed here)
    std::string out = logIn("Ann", "");
    EXPECT_TRUE(has(out, "Enter password")) << out;
    EXPECT_FALSE(has(out, "Too many wrong passwords")) << out;

    clock.advanceMs(AccountThrottle::kFirstHoldSeconds * 1000);
    nextCall("10.0.0.4");  // its turn: the password is looked at
    out = logIn("Ann", "pass1234");
    ASSERT_TRUE(b.call.loggedIn) << out;
    EXPECT_TRUE(has(out, "* 5 failed login tries on your account since your last call *"))
        << "three wrong, two refused: " << out;
    nextCall("10.0.0.5");
    out = logIn("Ann", "pass1234");
    ASSERT_TRUE(b.call.loggedIn) << out;
    EXPECT_FALSE(has(out, "failed login")) << "told once: " << out;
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
        EXPECT_FALSE(findUser(b, true, name, rec).slot) << "nothing stored";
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

// A new caller whose terminal program told its window and type is not asked for them; the sysop's
// own account, at its first login, answers the same questions but is no news to the callers.
TEST_F(LoginTest, TheReportedTerminalIsNotAskedAndTheSysopIsNoNewUser) {
    line.terminal = {100, 40, "vt100"};
    std::string out = talk({{"abort", "abc1234\r"},
                            {"confirm", "abc1234\r"},
                            {"Ok?", "y"},
                            {"expert", "n"},
                            {"ONE line", "y"},
                            {"tutorial", "n"},
                            {"Msg: ", "\r"}},
                           [&] { newUser(b, "Zed"); });
    ASSERT_TRUE(b.call.loggedIn) << out;
    EXPECT_FALSE(has(out, "(usually 80)")) << out;
    EXPECT_FALSE(has(out, "(usually 24)")) << out;
    EXPECT_EQ(b.call.curUser.screenWidth, 100);
    EXPECT_EQ(b.call.curUser.screenHeight, 40);
    EXPECT_EQ(b.call.curUser.termType, 1) << "ANSI";
    EXPECT_TRUE(has(out, "Welcome to Zed, a new user...")) << out;
    logOut();

    line.terminal = {};
    int sam = account("Sam Jones", "engine1843", USER_SYSOP);
    UserRecord rec = stored(sam);
    rec.callCount = 0;  // as the configuration tool makes it: never used
    writeUser(b, rec, sam);
    out = logIn("Sam Jones", "engine1843",
                {{"Are you an expert Vellmor user? (Y/N): ", "n"},
                 {"ONE line", "y"},
                 {"width", "\r"},  // Enter alone: the usual answer
                 {"length", "\r"},
                 {"tutorial", "n"},
                 {"Press any key", " "},
                 {"Msg: ", "\r"}});  // Zed's notice, new to Sam
    ASSERT_TRUE(b.call.loggedIn) << out;
    EXPECT_EQ(b.call.curUser.screenWidth, 80);
    EXPECT_EQ(b.call.curUser.screenHeight, 24);
    EXPECT_FALSE(has(out, "Welcome to Sam Jones")) << out;
    EXPECT_FALSE(has(out, "Are you still there?")) << out;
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

}  // namespace vlmr
