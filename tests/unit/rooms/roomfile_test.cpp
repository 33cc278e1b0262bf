// The room file and room table: the fixed rooms, rebuilding roomtab, lookups, ids, access rules and
// the room-buffer check.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/board.h"
#include "core/exit.h"
#include "core/password.h"
#include "rooms/roomaccess.h"
#include "rooms/roomfile.h"
#include "tests/support/capture.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

// Searches the raw bytes, since the room file is binary and a NUL in it must not end the search.
bool containsText(const std::vector<uint8_t>& hay, std::string_view needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// A board with a fresh room file of `roomSlots` slots (Lobby, Mail, Aide and free ones), kept open.
class RoomTest : public ::testing::Test {
protected:
    // The order of these members matters. The clock has to exist before the board that is given
    // it, and as members are destroyed in reverse, the board with its open room file goes before
    // the directory does.
    TempDir dir;
    ManualClock clock;
    Board b{clock};

    void SetUp() override {
        // The sizes are set before the file is made, as createRoomFile lays out one record for
        // each room slot.
        b.cfg.roomSlots = 12;
        b.cfg.logSlots = 8;
        ASSERT_TRUE(createRoomFile(b).ok());
        b.roomFile = openFile(kRoomFile, "r+b", Share::DenyNone);
        ASSERT_TRUE(b.roomFile);
    }

    // Puts the room in the file and in roomtab, since writeRoom alone leaves the table as it was.
    // The current room's buffer is not touched. Ids follow the order of the calls, not the slots:
    // the first room added gets id 4, after the three fixed rooms.
    uint16_t addRoom(int slot, const std::string& name, uint16_t flags, const std::string& password = "") {
        RoomRecord r;
        r.roomId = newRoomId(b);
        r.name = name;
        // Without ROOM_INUSE the slot would count as free, whatever name it has.
        r.flags = static_cast<uint16_t>(ROOM_INUSE | flags);
        r.password = password;
        // The entries are log slots, so an empty one is marked with a value of its own.
        r.roomAides = {kNoRoomAide, kNoRoomAide, kNoRoomAide};
        r.msgSlots = 64;
        writeRoom(b, slot, r);
        summariseRoom(r, b.roomtab[slot]);
        return r.roomId;
    }

    // Replaces the whole user record, so access and age entries set earlier are lost. Tests that
    // need them set them after this call.
    void callerIs(uint16_t flags, bool loggedIn) {
        b.call.curUser = UserRecord{};
        b.call.curUser.userFlags = flags;
        b.call.loggedIn = loggedIn;
    }
};

}  // namespace

TEST_F(RoomTest, NewRoomFileHoldsTheThreeFixedRooms) {
    EXPECT_EQ(readBytes(kRoomFile).size(), 12u * RoomRecord::kSize);
    ASSERT_EQ(b.roomtab.size(), 12u);
    EXPECT_EQ(b.roomtab[LOBBY].name, "Lobby");
    EXPECT_EQ(b.roomtab[MAIL].name, "Mail");
    EXPECT_EQ(b.roomtab[AIDE].name, "Aide");
    EXPECT_EQ(b.roomtab[LOBBY].roomId, 1);
    EXPECT_EQ(b.roomtab[AIDE].roomId, 3);
    EXPECT_EQ(b.cfg.lastRoomId, 3);
    EXPECT_TRUE(b.roomtab[MAIL].flags & ROOM_PUBLIC);
    EXPECT_FALSE(b.roomtab[AIDE].flags & ROOM_PUBLIC);
    EXPECT_EQ(b.roomtab[3].flags, 0);
    RoomRecord free;
    // Slot 5 has never been used. Comparing the encoded bytes covers every stored field at once.
    readRoom(b, 5, free);
    EXPECT_EQ(free.encode(), RoomRecord{}.encode()) << "a free slot is all zeros";
    EXPECT_FALSE(createRoomFile(b).ok()) << "an existing room file is never replaced";
}

TEST_F(RoomTest, RebuildsTheRoomTableFromTheFile) {
    addRoom(6, "Gardening", ROOM_PUBLIC);
    auto before = b.roomtab;
    b.roomtab.clear();
    // Set below the ids in use on purpose. The room in slot 6 has id 4, so the rebuild must bring
    // the counter back to 4; otherwise newRoomId would hand out ids that rooms already have.
    b.cfg.lastRoomId = 1;
    ASSERT_TRUE(rebuildRoomTab(b).ok());
    ASSERT_EQ(b.roomtab.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(b.roomtab[i].sameFields(before[i])) << i;
    EXPECT_EQ(b.cfg.lastRoomId, 4) << "raised to the highest id in use";
}

TEST_F(RoomTest, BrokenRoomFileIsReportedNotGuessedAt) {
    auto tab = b.roomtab;
    b.roomFile.close();
    auto bytes = readBytes(kRoomFile);
    // Leaves ten whole records, slots 0 to 9, and 7 bytes of slot 10. Reading slot 10 therefore
    // fails, and slot 11 would start behind the end of the file. Slot 12 is outside the configured
    // 0 to 11.
    bytes.resize(10 * RoomRecord::kSize + 7);
    writeBytes(kRoomFile, bytes);
    b.roomFile = openFile(kRoomFile, "r+b", Share::DenyNone);

    std::string err = rebuildRoomTab(b).message();
    EXPECT_NE(err.find("cut short"), std::string::npos) << err;
    EXPECT_EQ(b.roomtab.size(), tab.size());
    RoomRecord r;
    EXPECT_EQ(crashCode([&] { readRoom(b, 10, r); }), 0x300);
    EXPECT_EQ(crashCode([&] { writeRoom(b, 11, r); }), 0x303) << "a gap behind the end";
    EXPECT_EQ(crashCode([&] { writeRoom(b, 12, r); }), 0x303) << "beyond the configured rooms";
    // Closed before the comparison, so that a write still held in the buffer would show up. The
    // refused calls must have left the file exactly as it was cut.
    b.roomFile.close();
    EXPECT_EQ(readBytes(kRoomFile), bytes);
}

TEST_F(RoomTest, RebuildRefusesAFileWithoutItsMailRoom) {
    RoomRecord mail;
    readRoom(b, MAIL, mail);
    mail.name = "Post";
    writeRoom(b, MAIL, mail);
    // A mark in the table in memory. The rebuild must find the fault before it replaces anything,
    // so the mark has to outlast the failed call.
    b.roomtab[0].name = "kept";
    EXPECT_NE(rebuildRoomTab(b).message().find("Mail"), std::string::npos);
    EXPECT_EQ(b.roomtab[0].name, "kept");
}

TEST_F(RoomTest, RoomTableFollowsTheCurrentRoom) {
    addRoom(4, "Chat", ROOM_PUBLIC);
    loadRoom(b, 4);
    EXPECT_EQ(b.call.curRoomNo, 4);
    storeRoom(b);
    EXPECT_EQ(b.roomtab[4].newestMsgNo, 0u) << "an empty list never shows new messages";

    // Set in the table only. storeRoom renews the entry from the buffer but must carry this mark
    // over, and must not let it get into the file.
    b.roomtab[4].flags |= ROOM_SKIPPED;
    // The newest number is the highest in the list, not the last: 500 in slot 10 wins over 400 in
    // slot 63. The 900 in slot 100 lies outside the 64 slots this room has and is ignored.
    b.call.roombuf.msgList[10] = {500, 3};
    b.call.roombuf.msgList[63] = {400, 9};
    b.call.roombuf.msgList[100] = {900, 1};  // beyond msgSlots: not part of the list
    b.call.roombuf.floor = 2;
    storeRoom(b);
    EXPECT_EQ(b.roomtab[4].newestMsgNo, 500u);
    EXPECT_EQ(b.roomtab[4].floor, 2);
    EXPECT_TRUE(b.roomtab[4].flags & ROOM_SKIPPED) << "the run-time skip mark stays";
    RoomRecord onDisk;
    readRoom(b, 4, onDisk);
    EXPECT_EQ(onDisk.msgList[10], (MsgPointer{500, 3}));
    EXPECT_FALSE(onDisk.flags & ROOM_SKIPPED);

    // updateRoomTab takes the entry from the buffer without saving the room; a cleared in-use flag
    // is enough to give the table entry id 0.
    b.call.roombuf.flags = 0;
    updateRoomTab(b);
    EXPECT_EQ(b.roomtab[4].roomId, 0) << "a slot not in use has no id";
}

TEST_F(RoomTest, PartialNamesPreferTheExactOne) {
    addRoom(3, "Gen", ROOM_PUBLIC);
    addRoom(4, "General", ROOM_PUBLIC);
    addRoom(5, "Genealogy", ROOM_PUBLIC);
    addRoom(6, "Generators", 0, "secret");  // private, unknown to the caller
    callerIs(0, true);
    // Fills in the caller's access entries, which makes the public rooms known and leaves the
    // private one out. The partial search looks only at rooms the caller can see.
    refreshRoomAccess(b);
    // The last argument asks for a single match. "gen" is part of three visible names, but the
    // exact name "Gen" settles it. With that room gone, General and Genealogy both fit: the strict
    // search finds nothing, the other takes the lower slot, 4.
    EXPECT_EQ(findRoomPartial(b, "gen", true), 3);
    EXPECT_EQ(findRoomPartial(b, "ALOG", true), 5);
    EXPECT_EQ(findRoomPartial(b, "erators", false), std::nullopt) << "rooms the caller cannot see are not found";
    EXPECT_EQ(findRoom(b, "generators"), 6) << "the exact lookup sees every room in use";

    RoomRecord gone;
    // An empty record frees the slot in the file, and summariseRoom does the same for the table;
    // the lookups that follow depend on the table.
    writeRoom(b, 3, gone);
    summariseRoom(gone, b.roomtab[3]);
    EXPECT_EQ(findRoomPartial(b, "gen", true), std::nullopt);
    EXPECT_EQ(findRoomPartial(b, "gen", false), 4);
    EXPECT_EQ(findRoom(b, "gen"), std::nullopt);
    EXPECT_EQ(freeRoomSlot(b), 3);
}

TEST_F(RoomTest, EntryRules) {
    uint16_t priv = addRoom(3, "Private", 0, "Tulip");
    addRoom(4, "Exclusive", 0);
    addRoom(5, "Short", 0, "abc");
    addRoom(6, "Public", ROOM_PUBLIC);
    addRoom(7, "RegOnly", ROOM_PUBLIC | ROOM_REGONLY);
    addRoom(8, "Logged", ROOM_PUBLIC | ROOM_LOGGEDONLY);
    uint16_t hashedId = addRoom(9, "Vault", 0, hashPassword("Tulip"));

    enum Caller { Guest, User, Registered, Aide, Sysop };
    // `full` says whether the caller gave the room's whole name. It matters for a private room the
    // caller does not know: slot 3 asks for the password when named in full and refuses otherwise.
    struct Case {
        int slot;
        Caller who;
        bool full;
        uint16_t access;  // the caller's roomAccess entry for the slot
        // Access is matched against the room's id. The private room in slot 3 has id 4, so an
        // entry of 4 lets the caller in, while 54, or 4 with the top bit set, counts as not
        // knowing the room and leads to the password.
        RoomEntry want;
    } cases[] = {
        {6, Guest, false, 0, RoomEntry::Enter},
        {3, User, true, 0, RoomEntry::AskPassword},
        {3, User, false, 0, RoomEntry::Refuse},    // a private room named by abbreviation
        {3, User, false, priv, RoomEntry::Enter},  // knows this instance
        {3, User, true, static_cast<uint16_t>(priv | 0x8000), RoomEntry::AskPassword},  // forgotten
        {3, User, true, static_cast<uint16_t>(priv + 50), RoomEntry::AskPassword},      // an older instance
        {3, Sysop, false, 0, RoomEntry::Enter},
        {9, User, true, 0, RoomEntry::AskPassword},  // a hashed password can be given
        {9, User, true, hashedId, RoomEntry::Enter},
        {4, User, true, 0, RoomEntry::Refuse},  // exclusive
        {4, Sysop, true, 0, RoomEntry::Enter},
        {5, User, true, 0, RoomEntry::Refuse},  // password shorter than 4
        {7, User, true, 0, RoomEntry::Refuse},
        {7, Registered, true, 0, RoomEntry::Enter},
        {8, Guest, true, 0, RoomEntry::Refuse},
        {8, User, true, 0, RoomEntry::Enter},
        {AIDE, User, true, 3, RoomEntry::Refuse},
        {AIDE, Aide, true, 0, RoomEntry::Enter},
        {10, Sysop, true, 0, RoomEntry::Refuse},  // a free slot
    };
    for (const Case& c : cases) {
        // The sysop here has the aide flag as well. A guest has no flags, like a plain user; what
        // sets the two apart is loggedIn, passed just below.
        uint16_t flags = c.who == Registered ? USER_REGISTERED
                         : c.who == Aide     ? USER_AIDE
                         : c.who == Sysop    ? (USER_SYSOP | USER_AIDE)
                                             : 0;
        callerIs(flags, c.who != Guest);
        // Comes after callerIs, which clears the access entries.
        b.call.curUser.roomAccess[c.slot] = c.access;
        EXPECT_EQ(roomEntryRule(b, c.slot, c.full), c.want) << "slot " << c.slot << " caller " << c.who;
    }
}

TEST_F(RoomTest, SeeingAndForgetting) {
    uint16_t pub = addRoom(3, "Public", ROOM_PUBLIC);
    uint16_t priv = addRoom(4, "Private", 0, "Tulip");
    callerIs(0, true);
    // A reference into the current user, so each change below is seen at once by canSeeRoom and
    // isForgotten.
    auto& access = b.call.curUser.roomAccess;
    access[3] = pub;
    EXPECT_TRUE(canSeeRoom(b, 3));
    access[3] = pub | ROOMACCESS_FORGOTTEN;
    EXPECT_FALSE(canSeeRoom(b, 3));
    EXPECT_TRUE(isForgotten(b, 3));
    // The public room has id 4 and the private one 5, so this entry is 4 and does not match. An
    // entry for another id means neither known nor forgotten, even though it is not zero.
    access[4] = static_cast<uint16_t>(priv - 1);  // an instance that has been replaced
    EXPECT_FALSE(canSeeRoom(b, 4));
    EXPECT_FALSE(isForgotten(b, 4));
    b.call.curUser.userFlags = USER_SYSOP;
    EXPECT_TRUE(canSeeRoom(b, 4));
    EXPECT_FALSE(canSeeRoom(b, 5)) << "not even a sysop sees a free slot";

    b.call.curUser.userFlags = 0;
    access[4] = 0;
    // The age is 2 beforehand to show that becoming known sets it to 7. The second call finds the
    // id already in place and must leave the age of 0 alone.
    b.call.curUser.roomAge[4] = 2;
    markRoomKnown(b, 4);
    EXPECT_EQ(access[4], priv);
    EXPECT_EQ(b.call.curUser.roomAge[4], 7) << "all its messages are new";
    b.call.curUser.roomAge[4] = 0;
    markRoomKnown(b, 4);
    EXPECT_EQ(b.call.curUser.roomAge[4], 0) << "a known room keeps its age";
}

TEST_F(RoomTest, PerCallAccessRefresh) {
    uint16_t pub = addRoom(3, "Public", ROOM_PUBLIC);
    uint16_t reg = addRoom(4, "RegOnly", ROOM_PUBLIC | ROOM_REGONLY);
    uint16_t priv = addRoom(5, "Private", 0, "Tulip");
    addRoom(6, "Closed", ROOM_PUBLIC | ROOM_REGONLY | ROOM_LOGGEDONLY);
    uint16_t aide = b.roomtab[AIDE].roomId;
    const uint16_t F = ROOMACCESS_FORGOTTEN;
    // The first five columns go in, the last two are expected back. The ids are 4 for the public
    // room, 5 for the registered one and 6 for the private one, so entries such as pub + 40 match
    // no room. A room newly made known to a logged-in caller gets age 1, a room shut off gets
    // access 0 and age 7, and one already known or forgotten keeps both values.
    struct Case {
        int slot;
        bool loggedIn;
        uint16_t userFlags;
        uint16_t access;
        uint8_t age;
        uint16_t wantAccess;
        uint8_t wantAge;
    } cases[] = {
        {3, true, 0, 0, 7, pub, 1},  // a new public room becomes known
        {3, true, 0, static_cast<uint16_t>(pub | F), 3, static_cast<uint16_t>(pub | F), 3},  // stays forgotten
        {3, true, 0, static_cast<uint16_t>(pub + 40), 2, pub, 1},                            // an old instance
        {3, true, 0, pub, 2, pub, 2},
        {4, true, 0, 0, 7, 0, 7},  // registered only, caller is not
        {4, true, USER_REGISTERED, 0, 7, reg, 1},
        {5, true, 0, priv, 2, priv, 2},                           // a private room the caller knows
        {5, true, 0, static_cast<uint16_t>(priv + 40), 2, 0, 7},  // given a new id: shut out
        {AIDE, true, 0, aide, 1, 0, 7},                           // not an aide
        {AIDE, true, USER_AIDE, aide, 1, aide, 1},
        {10, true, 0, 9, 1, 0, 7},    // a free slot
        {3, false, 0, 0, 1, pub, 7},  // not logged in
        {5, false, 0, 0, 1, 0, 7},
        {6, false, 0, 0, 1, 0, 7},    // registered and logged-in only
        {100, false, 0, 5, 1, 0, 7},  // beyond the room slots
    };
    for (const Case& c : cases) {
        callerIs(c.userFlags, c.loggedIn);
        b.call.curUser.roomAccess[c.slot] = c.access;
        b.call.curUser.roomAge[c.slot] = c.age;
        // Goes through the whole access list of the user, which is longer than the 12 room slots
        // here; that is why the leftover entry at 100 is cleared too.
        refreshRoomAccess(b);
        EXPECT_EQ(b.call.curUser.roomAccess[c.slot], c.wantAccess) << "slot " << c.slot << " in " << c.loggedIn;
        EXPECT_EQ(b.call.curUser.roomAge[c.slot], c.wantAge) << "slot " << c.slot << " in " << c.loggedIn;
    }
}

TEST_F(RoomTest, ClearTextRoomPasswordIsReplacedByItsHash) {
    addRoom(3, "Private", 0, "Tulip");
    callerIs(0, true);
    // A wrong password must not cause a write. Only the first correct one, given in any letter
    // case, replaces the clear text.
    const auto before = readBytes(kRoomFile);
    EXPECT_FALSE(checkRoomPassword(b, 3, "Tulips"));
    EXPECT_EQ(readBytes(kRoomFile), before);
    EXPECT_TRUE(checkRoomPassword(b, 3, "tULIP"));
    EXPECT_FALSE(containsText(readBytes(kRoomFile), "Tulip"));
    RoomRecord r;
    readRoom(b, 3, r);
    EXPECT_TRUE(isPasswordHash(r.password));
    // The stored password is a hash by now, so this check takes the other path through
    // checkRoomPassword and must still ignore letter case.
    EXPECT_TRUE(checkRoomPassword(b, 3, "TULIP"));
    EXPECT_FALSE(checkRoomPassword(b, 3, "Tulips"));

    // The current room's buffer is kept in step, so saving it does not bring the clear text back.
    addRoom(4, "Den", 0, "Badger");
    // With the room loaded there are two copies of its password, in the file and in roombuf. If
    // checkRoomPassword changed only the file, the storeRoom below would write the old text over
    // the hash.
    loadRoom(b, 4);
    EXPECT_TRUE(checkRoomPassword(b, 4, "badger"));
    EXPECT_TRUE(isPasswordHash(b.call.roombuf.password));
    storeRoom(b);
    EXPECT_FALSE(containsText(readBytes(kRoomFile), "Badger"));

    addRoom(5, "Tiny", 0, "abc");
    EXPECT_FALSE(checkRoomPassword(b, 5, "abc")) << "a password under 4 characters never opens a room";
    addRoom(6, "Closet", 0, "");
    EXPECT_FALSE(checkRoomPassword(b, 6, "")) << "an exclusive room has no password to give";
}

TEST_F(RoomTest, RoomIdsStopShortOfTheForgottenBit) {
    // One below the last id that can be given. After 0x7FFF the next would be 0x8000, the bit that
    // marks a room as forgotten in a user's access entry, so newRoomId stops with a crash code and
    // leaves the counter where it is.
    b.cfg.lastRoomId = 0x7FFE;
    EXPECT_EQ(newRoomId(b), 0x7FFF);
    EXPECT_EQ(crashCode([&] { newRoomId(b); }), 0x302);
    EXPECT_EQ(b.cfg.lastRoomId, 0x7FFF);
}

TEST_F(RoomTest, RoomBufferCheck) {
    b.cfg.comPort = 0xFF;
    b.usernames.assign(8, "");
    loadRoom(b, LOBBY);
    // crashCode gives -1 when the function returns without a crash, so this is the case where
    // everything agrees.
    EXPECT_EQ(crashCode([&] { checkRoomBuffer(b); }), -1);

    b.call.roombuf.name = "Lobbx";
    EXPECT_EQ(crashCode([&] { checkRoomBuffer(b); }), 2);
    // The crash note shows each name from the buffer next to the one in the table, so the pair
    // that differs can be seen.
    EXPECT_EQ(readText("crash-1.foo"), "roombuf=Lobbx tab=Lobby= mail tab=Mail=\n");

    // Loading the Lobby again repairs the buffer. The next crash can then only come from the Mail
    // entry, where a difference in letter case is enough.
    loadRoom(b, LOBBY);
    b.roomtab[MAIL].name = "mail";
    EXPECT_EQ(crashCode([&] { checkRoomBuffer(b); }), 2);
    // Put right first, as a wrong room name would give code 2 and hide the check of the user
    // names. The control character 0x7F in a name gives code 1.
    b.roomtab[MAIL].name = "Mail";
    b.usernames[3] = "A\x7F";
    EXPECT_EQ(crashCode([&] { checkRoomBuffer(b); }), 1);
}

TEST_F(RoomTest, RoomAideRightsFollowTheRoom) {
    RoomRecord r;
    readRoom(b, LOBBY, r);
    // The caller's log slot, 5, stands in the second place, so all the entries have to be looked
    // at and not just the first.
    r.roomAides = {kNoRoomAide, 5, kNoRoomAide};
    writeRoom(b, LOBBY, r);
    callerIs(USER_ROOMAIDE, true);
    b.call.curLogSlot = 5;
    // The right is worked out when a room is loaded, from its list, the caller's log slot and the
    // caller's flag. The user and slot are therefore set beforehand, and after the flag is cleared
    // the Lobby is loaded again.
    loadRoom(b, LOBBY);
    EXPECT_TRUE(b.call.isRoomAideHere);
    loadRoom(b, MAIL);
    EXPECT_FALSE(b.call.isRoomAideHere);
    b.call.curUser.userFlags = 0;
    loadRoom(b, LOBBY);
    EXPECT_FALSE(b.call.isRoomAideHere) << "listed, but without the room-aide privilege";
}

// The two flags combine: a room that is both directory and network has a sign of its own, not that
// of either kind.
TEST(RoomMarker, ByKind) {
    EXPECT_EQ(roomMarker(ROOM_INUSE), '>');
    EXPECT_EQ(roomMarker(ROOM_DIRECTORY), ']');
    EXPECT_EQ(roomMarker(ROOM_DIRECTORY | ROOM_NETWORK), ':');
    EXPECT_EQ(roomMarker(ROOM_NETWORK), ')');
}

}  // namespace vlmr
