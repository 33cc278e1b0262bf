// The user log: lookups by name and log number, making accounts in recycled slots, killing them, the
// password check of a login, and rebuilding the recency table from the log.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/board.h"
#include "core/dates.h"
#include "core/exit.h"
#include "core/password.h"
#include "formats/bytes.h"
#include "formats/roomrecord.h"
#include "tests/support/capture.h"
#include "tests/support/tempdir.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

// The tables below write a lookup's outcome as the slot, -1 for none and -2 for several accounts.
int matchCode(const UserMatch& m) {
    // Slot 0 is a real account, so "none" is written as -1 and never as 0; the ambiguous flag is
    // looked at before the slot.
    EXPECT_FALSE(m.ambiguous && m.slot) << "an ambiguous lookup names no account";
    return m.ambiguous ? -2 : m.slot.value_or(-1);
}

// The needle is a copy, lowered once, while the bytes of the log are lowered as they are compared.
// Password checks ignore case, so a clear-text password left in the file in another case must be
// found too.
bool containsIgnoringCase(const std::vector<uint8_t>& hay, std::string needle) {
    auto low = [](uint8_t c) { return static_cast<char>(std::tolower(c)); };
    for (char& c : needle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                          [&](uint8_t a, char n) { return low(a) == n; });
    return it != hay.end();
}

// A board with a fresh user log of `slots` free records, its log open as the board keeps it.
class UserLogTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the directory outlives the board
    // with its open log, and the clock exists before the board that is given it.
    TempDir dir;
    ManualClock clock{LocalTime{2026, 3, 14, 12, 0, 0, 0, 6}};
    Board b{clock};

    // The slot counts are set before the log is created. A failed ASSERT in here leaves this
    // helper but not the calling test, which then runs on.
    void setUpLog(uint16_t slots) {
        b.cfg.logSlots = slots;
        b.cfg.roomSlots = 3;
        ASSERT_TRUE(createUserLog(b).ok());
        b.logFile = openFile(kUserLogFile, "r+b", Share::DenyNone);
        ASSERT_TRUE(b.logFile);
        // makeUser takes a new account's read marks from these header fields, so the four values
        // differ from one another to show which one went where.
        le::put32(b.msgBaseHeader, 9, 100);   // oldest message
        le::put32(b.msgBaseHeader, 13, 250);  // newest message
        le::put32(b.mailBaseHeader, 9, 1);
        le::put32(b.mailBaseHeader, 13, 20);
    }

    // An account written straight into the log, its logtab entry placed at `pos`.
    void addAccount(int pos, uint16_t slot, const std::string& name, uint16_t flags = 0,
                    const std::string& password = "secret1", uint16_t lastCall = 0) {
        // The password is not hashed here, which lets a test start from a clear-text record. The
        // day of the last call goes into the record alone, not into the logtab entry.
        UserRecord u;
        u.userName = name;
        u.password = password;
        u.userFlags = static_cast<uint16_t>(USER_INUSE | flags);
        u.lastCallDay = lastCall;
        writeUser(b, u, slot);
        b.usernames[slot] = name;
        auto it =
            std::find_if(b.logtab.begin(), b.logtab.end(), [&](const LogTabEntry& e) { return e.logSlot == slot; });
        // The swap sends the entry that stood at `pos` to the place `slot` came from. Calls with
        // rising positions and different slots leave the earlier placements alone. The slot must
        // already have an entry, or `it` is the end iterator.
        std::iter_swap(it, b.logtab.begin() + pos);
        uint8_t lt = LT_INUSE;
        // These are the accounts that makeUser must not recycle.
        if (flags & (USER_PERM | USER_AIDE | USER_SYSOP)) lt |= LT_KEEP;
        b.logtab[pos].ltFlags = lt;
    }

    // The recency table as bare slot numbers, the latest caller at index 0.
    std::vector<uint16_t> order() const {
        std::vector<uint16_t> v;
        for (const auto& e : b.logtab) v.push_back(e.logSlot);
        return v;
    }
};

}  // namespace

TEST_F(UserLogTest, FindsByNameExactBeforeAbbreviation) {
    setUpLog(8);
    addAccount(0, 3, "Bobby");
    addAccount(1, 5, "Bob");
    addAccount(2, 6, "Carol");
    struct Case {
        std::string typed;
        bool exactOnly;
        int slot;
        std::string nameAfter;
    } cases[] = {
        {"bob", false, 5, "Bob"},  // the exact name wins although Bobby called more recently
        {"bo", false, -2, "bo"},   // two candidates
        {"BOBBY", true, 3, "Bobby"}, {"bo", true, -1, "bo"}, {"aro", false, 6, "Carol"},  // a unique part of a name
        {"zed", false, -1, "zed"},   {"", false, -1, ""},
    };
    for (const Case& c : cases) {
        // findUser writes the full account name back through this argument, so each case hands it
        // a copy. On a miss or several candidates the typed text must stay as it was.
        std::string name = c.typed;
        UserRecord rec;
        EXPECT_EQ(matchCode(findUser(b, c.exactOnly, name, rec)), c.slot) << c.typed;
        EXPECT_EQ(name, c.nameAfter) << c.typed;
        if (c.slot >= 0) {
            EXPECT_EQ(rec.userName, c.nameAfter);
            // foundLogTabIdx is a position in logtab, not a slot: for "bob" it is 1, where the
            // entry for slot 5 stands.
            EXPECT_EQ(b.logtab[b.call.foundLogTabIdx].logSlot, c.slot);
        }
    }
}

TEST_F(UserLogTest, AbbreviationOfTheOnlyMatchRewritesTheText) {
    setUpLog(4);
    addAccount(0, 2, "Bobby");
    std::string name = "bo";
    UserRecord rec;
    EXPECT_EQ(matchCode(findUser(b, false, name, rec)), 2);
    EXPECT_EQ(name, "Bobby");
}

// A log number has at most four digits: "0012" finds slot 12, "00012" finds nothing. With 16 slots
// the highest number is 15, so "16" is already out of range.
TEST_F(UserLogTest, DigitsAreALogNumber) {
    setUpLog(16);
    addAccount(4, 12, "Twelve");
    addAccount(5, 7, "Seven");
    UserRecord gone;
    // No findUser ran before this kill, so the table position of slot 7 is set by hand.
    b.call.foundLogTabIdx = 5;
    deleteUser(b, gone, 7);
    struct Case {
        std::string typed;
        int slot;
    } cases[] = {
        {"12", 12}, {"0012", 12}, {"00012", -1}, {"12345", -1}, {"16", -1}, {"9999", -1}, {"3", -1},  // a free slot
        {"7", -1},  // a killed account
    };
    for (const Case& c : cases) {
        std::string name = c.typed;
        UserRecord rec;
        EXPECT_EQ(matchCode(findUser(b, false, name, rec)), c.slot) << c.typed;
        if (c.slot >= 0) {
            EXPECT_EQ(name, "Twelve");
            EXPECT_EQ(b.call.foundLogTabIdx, 4);
        }
    }
}

TEST_F(UserLogTest, NewAccountRecyclesTheLeastRecentSlotNotKept) {
    setUpLog(3);
    addAccount(0, 0, "Ann");
    addAccount(1, 1, "Ben", USER_PERM);
    addAccount(2, 2, "Cal", USER_AIDE);
    // Three rooms, one for each outcome: public, public but for registered users, and not public.
    // Their ids differ from their indexes, so the check on roomAccess shows that it holds the id.
    b.roomtab.assign(3, RoomTabEntry{});
    b.roomtab[0].roomId = 11;
    b.roomtab[0].flags = ROOM_INUSE | ROOM_PUBLIC;
    b.roomtab[1].roomId = 12;
    b.roomtab[1].flags = ROOM_INUSE | ROOM_PUBLIC | ROOM_REGONLY;
    b.roomtab[2].roomId = 13;
    b.roomtab[2].flags = ROOM_INUSE;

    UserRecord rec;
    EXPECT_EQ(makeUser(b, rec, "Dora", "Pass99"), 0) << "Ann's slot, although Ben and Cal are away longer";
    EXPECT_EQ(order(), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(b.call.foundLogTabIdx, 0);
    EXPECT_EQ(b.usernames[0], "Dora");

    UserRecord onDisk;
    readUser(b, onDisk, 0);
    EXPECT_EQ(onDisk.userName, "Dora");
    EXPECT_EQ(onDisk.userFlags, 0x0510);
    EXPECT_EQ(onDisk.screenWidth, 80);
    EXPECT_TRUE(isPasswordHash(onDisk.password));
    EXPECT_TRUE(checkPassword(onDisk.password, "pass99").match);
    // The first mark starts at the newest message and the last one at the oldest, both from the
    // headers filled in setUpLog.
    EXPECT_EQ(onDisk.msgMark[0], 250u);
    EXPECT_EQ(onDisk.msgMark[7], 100u);
    EXPECT_EQ(onDisk.mailMark[0], 20u);
    EXPECT_EQ(onDisk.mailMark[1], 1u);
    EXPECT_EQ(onDisk.roomAccess[0], 11) << "public rooms are known";
    EXPECT_EQ(onDisk.roomAccess[1], 0) << "registered-only rooms are not";
    EXPECT_EQ(onDisk.roomAccess[2], 0);
    // Index 5 lies beyond the three configured rooms, so the ages are filled in past them as well.
    EXPECT_EQ(onDisk.roomAge[5], 7);
    EXPECT_EQ(onDisk.firstCallDay, today(clock));
    EXPECT_FALSE(containsIgnoringCase(readBytes(kUserLogFile), "Pass99"));

    // Dora's own entry is the one not kept, so a slot could be had; the refusal comes from the
    // name, compared without regard to case.
    EXPECT_EQ(makeUser(b, rec, "dora", "Pass99"), std::nullopt) << "the name is taken";
    b.logtab[0].ltFlags |= LT_KEEP;
    EXPECT_EQ(makeUser(b, rec, "Eve", "Pass99"), std::nullopt) << "every account is kept";
}

TEST_F(UserLogTest, NewAccountWhileLoggedInGoesBehindTheCaller) {
    setUpLog(5);
    addAccount(0, 3, "Caller");
    addAccount(1, 0, "Old1");
    addAccount(2, 1, "Old2", USER_SYSOP);
    addAccount(3, 2, "Old3");
    addAccount(4, 4, "Oldest", USER_PERM);
    // From here on position 0 belongs to the caller, and makeUser must neither recycle it nor put
    // the new account before it.
    b.call.loggedIn = true;
    UserRecord rec;
    EXPECT_EQ(makeUser(b, rec, "Newbie", "abc123"), 2) << "Old3: the last entry not kept";
    // The order was 3, 0, 1, 2, 4. Slot 2 moves from position 3 to position 1, and the entries
    // between shift back by one.
    EXPECT_EQ(order(), (std::vector<uint16_t>{3, 2, 0, 1, 4}));
    EXPECT_EQ(b.call.foundLogTabIdx, 1);
    EXPECT_EQ(b.logtab[1].ltFlags, LT_INUSE);

    // Only the caller's own entry is left unkept: it is never taken.
    for (size_t i = 1; i < b.logtab.size(); ++i) b.logtab[i].ltFlags |= LT_KEEP;
    EXPECT_EQ(makeUser(b, rec, "Another", "abc123"), std::nullopt);
    EXPECT_EQ(b.usernames[3], "Caller");

    // At login the account moves to the front.
    std::string name = "newbie";
    // moveToFront is given no slot; the lookup has to come first, as it leaves the position in
    // foundLogTabIdx.
    EXPECT_EQ(matchCode(findUser(b, true, name, rec)), 2);
    moveToFront(b);
    EXPECT_EQ(order(), (std::vector<uint16_t>{2, 3, 0, 1, 4}));
}

TEST_F(UserLogTest, KilledAccountKeepsItsPlaceUntilItIsRecycled) {
    setUpLog(3);
    addAccount(0, 0, "Ann");
    addAccount(1, 1, "Ben");
    addAccount(2, 2, "Cal", USER_PERM);
    std::string name = "ann";
    UserRecord rec;
    ASSERT_EQ(matchCode(findUser(b, true, name, rec)), 0);
    deleteUser(b, rec, 0);
    EXPECT_EQ(order(), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(b.logtab[0].ltFlags, 0);
    EXPECT_EQ(b.usernames[0], "");
    name = "ann";
    EXPECT_EQ(matchCode(findUser(b, false, name, rec)), -1);
    // A killed record can still be read; it is just no longer marked in use.
    UserRecord onDisk;
    readUser(b, onDisk, 0);
    EXPECT_FALSE(onDisk.inUse());

    // Ben is the last entry without LT_KEEP, so he goes first, live or not.
    EXPECT_EQ(makeUser(b, rec, "Dan", "abc123"), 1);
    // Slot 1 already stood at position 1, so nothing moves: the new account is not put before
    // Ann's dead entry, even with nobody logged in.
    EXPECT_EQ(order(), (std::vector<uint16_t>{0, 1, 2}));
    // With Dan kept as well, Ann's old slot is the last one left.
    b.logtab[1].ltFlags |= LT_KEEP;
    // Position 0 can be taken here because nobody is logged in.
    EXPECT_EQ(makeUser(b, rec, "Eve", "abc123"), 0);
}

TEST_F(UserLogTest, LoginWithAnOldClearTextPasswordLeavesNoClearText) {
    setUpLog(4);
    addAccount(0, 2, "Ann", 0, "Tulip42");
    std::string name = "Ann";
    UserRecord rec;
    ASSERT_EQ(matchCode(findUser(b, true, name, rec)), 2);
    const auto before = readBytes(kUserLogFile);

    EXPECT_FALSE(checkUserPassword(b, rec, 2, "Tulip4"));
    EXPECT_EQ(readBytes(kUserLogFile), before) << "a wrong password changes nothing";

    EXPECT_TRUE(checkUserPassword(b, rec, 2, "tulip42"));
    // The caller's copy must get the hash as well as the file. Otherwise the save at logout below
    // would put the clear text back.
    EXPECT_TRUE(isPasswordHash(rec.password));
    EXPECT_FALSE(containsIgnoringCase(readBytes(kUserLogFile), "tulip42"));

    // The record is saved again at logout; the hash stays and still takes the password.
    b.call.curUser = rec;
    writeUser(b, b.call.curUser, 2);
    UserRecord again;
    readUser(b, again, 2);
    EXPECT_EQ(again.password, rec.password);
    EXPECT_TRUE(checkUserPassword(b, again, 2, "TULIP42"));
    EXPECT_FALSE(checkUserPassword(b, again, 2, "Tulip43"));
    EXPECT_FALSE(containsIgnoringCase(readBytes(kUserLogFile), "tulip42"));
}

TEST_F(UserLogTest, EmptyPasswordFieldTakesOnlyAnEmptyAnswer) {
    setUpLog(2);
    addAccount(0, 1, "Ann", 0, "");
    UserRecord rec;
    readUser(b, rec, 1);
    EXPECT_FALSE(checkUserPassword(b, rec, 1, "anything"));
    EXPECT_TRUE(checkUserPassword(b, rec, 1, ""));
    // The match does not trigger a rehash: an account without a password keeps its empty field.
    EXPECT_EQ(rec.password, "");
}

TEST_F(UserLogTest, ReadingIntoCurUserSetsTheSlot) {
    setUpLog(4);
    addAccount(0, 3, "Ann");
    readUser(b, b.call.curUser, 3);
    // Nothing in this test sets curLogSlot, so the value comes from readUser itself when its
    // target is the caller's record.
    EXPECT_EQ(b.call.curLogSlot, 3);
    EXPECT_EQ(b.call.curUser.userName, "Ann");
}

TEST_F(UserLogTest, RebuildsTheRecencyTableFromTheLog) {
    setUpLog(5);
    addAccount(0, 0, "Ann", 0, "x", 500);
    addAccount(1, 1, "Ben", USER_SYSOP | USER_REGISTERED, "x", 900);
    addAccount(2, 3, "Cal", 0, "x", 700);
    b.logtab.clear();
    // Wrong names in all five places show that the rebuild also clears those of the free slots.
    b.usernames.assign(5, "stale");
    ASSERT_TRUE(rebuildLogTab(b).ok());
    // Accounts come first by last call, 900, 700, 500, then the free slots 2 and 4 in slot order.
    EXPECT_EQ(order(), (std::vector<uint16_t>{1, 3, 0, 2, 4}));
    EXPECT_EQ(b.logtab[0].ltFlags, LT_INUSE | LT_REGISTERED | LT_KEEP);
    EXPECT_EQ(b.logtab[0].lastCallDay, 900);
    EXPECT_EQ(b.logtab[1].ltFlags, LT_INUSE);
    EXPECT_EQ(b.logtab[3].ltFlags, 0);
    // Unlike logtab, this list is indexed by slot and does not follow recency.
    EXPECT_EQ(b.usernames, (std::vector<std::string>{"Ann", "Ben", "", "Cal", ""}));
}

TEST_F(UserLogTest, RebuiltTableKeepsAnAccountThatNeverCalledFromTheNextNewAccount) {
    setUpLog(3);
    addAccount(0, 2, "Bob", 0, "x", 0);  // made by a tool: no call yet, in the last slot
    b.logtab.clear();
    ASSERT_TRUE(rebuildLogTab(b).ok());
    // Bob's day 0 must not rank him with the free slots. At the end of the table his entry, which
    // is not kept, would be the first one recycled.
    EXPECT_EQ(order(), (std::vector<uint16_t>{2, 0, 1}));
    UserRecord rec;
    std::optional<int> slot = makeUser(b, rec, "Cy", "pass4cy");
    ASSERT_TRUE(slot);
    EXPECT_NE(*slot, 2);
    readUser(b, rec, 2);
    EXPECT_EQ(rec.userName, "Bob");
}

TEST_F(UserLogTest, TruncatedLogIsReportedAndNothingIsOverwritten) {
    setUpLog(4);
    addAccount(0, 0, "Ann");
    b.logFile.close();
    auto bytes = readBytes(kUserLogFile);
    // Records 0 to 2 stay whole and slot 3 keeps just 100 bytes, so reading it must fail although
    // the slot is within the configured four.
    bytes.resize(3 * UserRecord::kSize + 100);
    writeBytes(kUserLogFile, bytes);
    b.logFile = openFile(kUserLogFile, "r+b", Share::DenyNone);
    const auto logtab = b.logtab;

    std::string err = rebuildLogTab(b).message();
    EXPECT_NE(err.find("cut short"), std::string::npos) << err;
    // The rebuild fails before it touches the table in memory.
    EXPECT_EQ(b.logtab, logtab);

    UserRecord rec;
    EXPECT_EQ(crashCode([&] { readUser(b, rec, 3); }), 0x500);
    rec.userName = "Zed";
    rec.userFlags = USER_INUSE;
    // Slots run from 0 to 3, so 4 is the first one outside. Writing it would lengthen the file,
    // which the byte comparison below would show.
    EXPECT_EQ(crashCode([&] { writeUser(b, rec, 4); }), 0x502) << "beyond the configured log";
    b.logFile.close();
    EXPECT_EQ(readBytes(kUserLogFile), bytes);
    EXPECT_FALSE(createUserLog(b).ok()) << "an existing log is never replaced";
    EXPECT_EQ(readBytes(kUserLogFile), bytes);
}

TEST_F(UserLogTest, NameIndexWithANonPrintableByteCrashes) {
    setUpLog(3);
    addAccount(0, 1, "Ann");
    // crashCode gives -1 when the call returns without a crash.
    EXPECT_EQ(crashCode([&] { checkUserNames(b); }), -1);
    // Slot 2 holds no account, so the check covers names in the index whether or not their slot is
    // in use.
    b.usernames[2] = std::string("Bo\x01", 3);
    EXPECT_EQ(crashCode([&] { checkUserNames(b); }), 1);
}

}  // namespace vlmr
