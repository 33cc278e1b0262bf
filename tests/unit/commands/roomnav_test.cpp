// Moving among rooms and floors with messages placed in the ring by the test: the order Goto visits
// rooms in (with and without floors), Skip leaving a room unread, Ungoto and its history, a forgotten
// room entered by its name, and the refusals of named moves.
#include <gtest/gtest.h>

#include "commands/callstate.h"
#include "commands/handlers.h"
#include "commands/login.h"
#include "core/exit.h"
#include "msgs/msgring.h"
#include "msgs/msgwrite.h"
#include "rooms/floors.h"
#include "rooms/roomaccess.h"
#include "rooms/roomfile.h"
#include "rooms/roomlists.h"
#include "rooms/roomnav.h"
#include "tests/support/tempdir.h"
#include "tests/unit/commands/accountboard.h"

namespace vlmr {

namespace {

// Builds a small board of six rooms on four floors, logs Ann in and moves her about with
// enterRoom, ungoto and the floor commands. Five of the rooms get two messages; Quiet gets none. A
// room lives in two places, its record in the room file and its summary in b.roomtab, and the
// helpers write both so that they agree. Tests then read the current room, what is still new and
// the text sent to the caller. State that has to outlast a call is checked after relogin().
class RoomNavTest : public AccountBoard {
protected:
    void SetUp() override {
        AccountBoard::SetUp();
        b.floorNames[0] = "Main";
        b.floorNames[1] = "First";
        // Floor 2 is left without a name, so there is a gap for a new floor to fill.
        b.floorNames[3] = "Third";
        b.floorNames[4] = "Fourth";
        alpha = addRoom(3, "Alpha", 0);
        beta = addRoom(4, "Beta Room", 3);
        gamma = addRoom(5, "Gamma", 0);
        delta = addRoom(6, "Delta", 1);
        epsilon = addRoom(7, "Epsilon", 4);
        quiet = addRoom(8, "Quiet", 0);
        // The messages are posted before Ann's first login, and Quiet is left out so that one room
        // has nothing to visit.
        for (int r : {alpha, beta, gamma, delta, epsilon}) post(r, 2);
        logInAnn();
    }

    // Writes the room's record and then its summary in b.roomtab, and gives the slot back. Passing
    // 0 for `flags` leaves ROOM_INUSE alone, which makes the room in use but not public. An
    // occupied slot would be overwritten, so callers pick unused numbers.
    int addRoom(int slot, const std::string& name, uint8_t floor, uint16_t flags = ROOM_PUBLIC) {
        RoomRecord rec;
        rec.roomId = newRoomId(b);
        rec.name = name;
        rec.flags = static_cast<uint16_t>(ROOM_INUSE | flags);
        rec.floor = floor;
        // The part of msgList in use; post() shifts within these 64 entries.
        rec.msgSlots = 64;
        writeRoom(b, slot, rec);
        summariseRoom(rec, b.roomtab[static_cast<size_t>(slot)]);
        return slot;
    }

    // `count` messages appended to the message ring and to the room's list.
    void post(int slot, int count) {
        RoomRecord rec;
        readRoom(b, slot, rec);
        for (int i = 0; i < count; ++i) {
            MessageRecord m;
            m.author = "Tester";
            m.roomName = rec.name;
            m.msgText = "Hello\n";
            MsgPointer p = appendMessage(b, MsgBase::Msg, m);
            // A message number of 0 marks a pointer to nothing. The check leaves post() alone, not
            // the test that called it.
            ASSERT_NE(p.msgNo, 0u);
            // Moves the pointers down one, dropping the oldest at index 0, and puts the new one in
            // the last slot in use. After two posts to a new room they stand at 62 and 63. A
            // forward copy is right here because the target starts before the source.
            std::copy(rec.msgList.begin() + 1, rec.msgList.begin() + rec.msgSlots, rec.msgList.begin());
            rec.msgList[rec.msgSlots - 1] = p;
        }
        writeRoom(b, slot, rec);
        summariseRoom(rec, b.roomtab[static_cast<size_t>(slot)]);
        // The caller's current room is also held in memory; without this copy it would lack the
        // messages just posted.
        if (b.call.curRoomNo == slot) b.call.roombuf = rec;
    }

    // The account is made on the first call and reused afterwards, so a second login finds the
    // same user record with its read marks.
    void logInAnn() {
        if (annSlot < 0) annSlot = account("Ann", "pass1234");
        talk({{"password", "pass1234\r"}}, [&] { login(b, "Ann"); });
        ASSERT_TRUE(b.call.loggedIn);
    }
    // Ends the call and starts another for the same account, to tell what was saved with the user
    // from what lasted for one call.
    void relogin() {
        during("", [&] { logout(b, LogoutMode::Stay); });
        logInAnn();
    }

    // An empty name leaves the choice of the next room to enterRoom. `mode` decides what becomes
    // of the room being left: Goto marks it read, Skip leaves it unread.
    std::string go(const std::string& name = "", Marking mode = Marking::Goto) {
        return during("", [&] { enterRoom(b, name, mode); });
    }
    int room() const { return b.call.curRoomNo; }

    int alpha = 0, beta = 0, gamma = 0, delta = 0, epsilon = 0, quiet = 0;
    // Below zero until logInAnn has made the account.
    int annSlot = -1;
};

TEST_F(RoomNavTest, GotoVisitsRoomsWithNewMessagesInSlotOrderThenTheLobby) {
    // Slots 3 to 7 in turn. Quiet in slot 8 has no messages and is passed by, and the second LOBBY
    // shows that a Goto with nothing left stays there.
    const int order[] = {alpha, beta, gamma, delta, epsilon, LOBBY, LOBBY};
    for (int expected : order) {
        std::string out = go();
        EXPECT_EQ(room(), expected) << out;
    }
    EXPECT_FALSE(roomHasNew(b, alpha)) << "Goto marked it read";
    // A room already read can still be entered by its name; its messages are counted but none are
    // called new.
    std::string out = go("Alpha");
    EXPECT_TRUE(has(out, "2 messages")) << out;
    EXPECT_FALSE(has(out, "new")) << out;
}

TEST_F(RoomNavTest, MailComesFirstFromTheLobbyOnly) {
    MessageRecord m;
    m.author = "Bob";
    m.recipient = "Ann";
    m.msgText = "Hi\n";
    MsgPointer p = appendMessage(b, MsgBase::Mail, m);
    // The mail is tied to Ann by hand: her record needs both the message number and the sector it
    // starts in.
    b.call.curUser.mailNo[0] = p.msgNo;
    b.call.curUser.mailSector[0] = p.sector;
    ASSERT_TRUE(roomHasNew(b, MAIL));
    go("Alpha");
    go();
    EXPECT_EQ(room(), beta) << "from any other room Goto never chooses Mail";
    // Gamma, Delta and Epsilon still have new messages at this point, so reaching Mail from here
    // shows that it comes before the other rooms.
    go("Lobby");
    go();
    EXPECT_EQ(room(), MAIL) << "from the Lobby with new mail";
}

TEST_F(RoomNavTest, WithFloorsGotoStaysOnTheFloorAndGoesUpNeverDown) {
    b.call.curUser.userFlags |= USER_FLOORS;
    // A named move crosses floors freely and sets the floor from which the next Goto searches.
    go("Beta Room");
    EXPECT_EQ(b.call.curFloor, 3);
    std::string out = go();
    EXPECT_EQ(room(), epsilon) << "floor 4, not Alpha, Gamma (floor 0) or Delta (floor 1): " << out;
    EXPECT_TRUE(has(out, "(going to the Fourth floor)")) << out;
    // Alpha, Gamma and Delta are still unread on lower floors, yet the search does not wrap round
    // to them; it ends in the Lobby on floor 0.
    out = go();
    EXPECT_EQ(room(), LOBBY) << "nothing left on floors 4..15: " << out;
    EXPECT_EQ(b.call.curFloor, 0);
    go();
    EXPECT_EQ(room(), alpha) << "from floor 0 the search starts again at the bottom";
}

TEST_F(RoomNavTest, SkipLeavesTheRoomUnreadAcrossLoginsGotoDoesNot) {
    go();
    ASSERT_EQ(room(), alpha);
    go("", Marking::Skip);
    ASSERT_EQ(room(), beta) << "skipped rooms are passed by";
    go("Gamma");  // Beta read
    // Gamma is left by a named move with Skip, so the mark depends on the mode and not on how the
    // next room was chosen.
    go("Lobby", Marking::Skip);

    // Logging in again checks the saved marks, not what this call remembers of skipped rooms.
    relogin();
    EXPECT_TRUE(roomHasNew(b, alpha)) << "skipped: still new at the next login";
    EXPECT_FALSE(roomHasNew(b, beta)) << "left with Goto: read";
    EXPECT_TRUE(roomHasNew(b, gamma)) << "skipped by its name";
}

TEST_F(RoomNavTest, SkippedRoomsAreListedInTheLobbyAndBecomeTargetsAgain) {
    go();
    go("", Marking::Skip);  // Alpha skipped, now in Beta
    // From Beta the four moves reach Gamma, Delta, Epsilon and the Lobby; Alpha has the lowest
    // slot but is passed by as skipped.
    for (int i = 0; i < 4; ++i) go();
    EXPECT_EQ(room(), LOBBY);
    go("Gamma");
    // Gamma was read on the way round, and skipping it now still puts it on the list shown in the
    // Lobby.
    std::string out = go("Lobby", Marking::Skip);
    EXPECT_TRUE(has(out, "Skipped rooms:")) << out;
    EXPECT_TRUE(has(out, "Gamma>")) << out;
    go();
    EXPECT_EQ(room(), alpha) << "after the Lobby the skipped rooms are visited again";
}

TEST_F(RoomNavTest, UngotoStepsBackWithTheMessagesUnreadAgain) {
    std::string out = during("", [&] { ungoto(b); });
    EXPECT_TRUE(has(out, "[T6]")) << "nothing to go back to yet";
    // Two moves are recorded, Lobby to Alpha and Alpha to Beta. The two steps back below use them
    // up in reverse order, and a third finds nothing.
    go();  // Alpha
    go();  // Beta, Alpha read
    ASSERT_FALSE(roomHasNew(b, alpha));
    during("", [&] { ungoto(b); });
    EXPECT_EQ(room(), alpha);
    EXPECT_TRUE(roomHasNew(b, alpha)) << "unread as before the move";
    during("", [&] { ungoto(b); });
    EXPECT_EQ(room(), LOBBY);
    out = during("", [&] { ungoto(b); });
    EXPECT_TRUE(has(out, "[T6]")) << "each step is used once";

    // The history keeps the last 31 moves.
    for (int i = 0; i < 40; ++i) go(i % 2 ? "Alpha" : "Gamma");
    int back = 0;
    // Counts the steps back until the refusal appears. The bound of 40 ends the loop even if no
    // move had been dropped, and the count below would then fail.
    for (; back < 40; ++back) {
        out = during("", [&] { ungoto(b); });
        if (has(out, "[T6]")) break;
    }
    EXPECT_EQ(back, 31);
}

TEST_F(RoomNavTest, AForgottenRoomIsPassedByButEnteredByName) {
    go("Alpha");
    std::string out = talk({{"Confirm", "y"}}, [&] { forgetRoom(b); });
    EXPECT_EQ(room(), LOBBY) << out;
    EXPECT_FALSE(canSeeRoom(b, alpha));
    go();
    EXPECT_EQ(room(), beta) << "Goto passes it by";
    out = during("", [&] { listKnownRooms(b, KnownList::Long); });
    EXPECT_FALSE(has(out, "Alpha")) << out;
    // The same room is missing from the long list and present in this one, so a caller can find
    // the name needed to get back in.
    out = during("", [&] { listKnownRooms(b, KnownList::Forgotten); });
    EXPECT_TRUE(has(out, "Alpha")) << out;

    relogin();
    EXPECT_FALSE(canSeeRoom(b, alpha)) << "forgotten across calls";
    out = go("alpha");
    EXPECT_EQ(room(), alpha) << out;
    EXPECT_TRUE(canSeeRoom(b, alpha)) << "known again";
    // The room's age is put back to never visited, which is why both messages count as new
    // although Ann had been in the room before forgetting it.
    EXPECT_EQ(b.call.curUser.roomAge[static_cast<size_t>(alpha)], ROOMAGE_NEVER);
    EXPECT_TRUE(has(out, "2 messages 2 new")) << out;
}

TEST_F(RoomNavTest, NamedMovesThatAreRefused) {
    // "Gammaray" contains "Gamma", which makes "amm" fit two rooms and gives the exact name a
    // rival.
    addRoom(9, "Gammaray", 0);
    addRoom(10, "Secret", 0, 0);  // exclusive
    relogin();                    // the new public room becomes known
    struct Case {
        const char* name;
        const char* shows;
    };
    // Hidden rooms get the same text as a name that does not exist, so the answer does not reveal
    // that they are there.
    const Case cases[] = {
        {"Zeta", "[T84] Zeta"},  // no such room
        {"Aide", "[T84] Aide"},  // the Aide room for a caller who is not an aide
        {"Secret", "[T84] Secret"},
        {"amm", "[T112] amm"},  // Gamma and Gammaray: ambiguous
    };
    for (const Case& c : cases) {
        std::string out = go(c.name);
        EXPECT_TRUE(has(out, c.shows)) << c.name << ": " << out;
        EXPECT_EQ(room(), LOBBY) << c.name;
    }
    // Typed in lower case, "gamma" is still the whole name of one room and is not treated as a
    // part of Gammaray.
    std::string out = go("gamma");
    EXPECT_EQ(room(), gamma) << "an exact name wins over the longer one: " << out;
}

TEST_F(RoomNavTest, KnownListsByFloor) {
    b.call.curUser.userFlags |= USER_FLOORS;
    b.floorNames[0] = "Main Floor";  // the new board's floor 0: a name with the word in it already
    std::string out = during("", [&] { listKnownRooms(b, KnownList::Short); });
    EXPECT_TRUE(has(out, "Main Floor:")) << out;
    EXPECT_FALSE(has(out, "Floor floor")) << out;
    EXPECT_TRUE(has(out, "Alpha")) << out;
    // The short list covers the rooms of the caller's own floor; Delta is on floor 1, which shows
    // up just as a floor with unread messages.
    EXPECT_FALSE(has(out, "Delta")) << "another floor: " << out;
    EXPECT_TRUE(has(out, "Floors with unread messages:")) << out;
    EXPECT_TRUE(has(out, "First  ")) << out;
    // The long list goes on to the other floors, and puts rooms such as Quiet, without new
    // messages, under a heading of their own.
    out = during("", [&] { listKnownRooms(b, KnownList::Long); });
    EXPECT_TRUE(has(out, "Fourth floor:")) << out;
    EXPECT_TRUE(has(out, "No unseen msgs in:")) << out;
    EXPECT_TRUE(has(out, "Quiet>")) << out;
}

TEST_F(RoomNavTest, FloorNamesTakeTheWordFloorOnce) {
    struct Case {
        // The word is left off when the name already ends in it, in any letter case. "Dancefloor"
        // gets it because the ending there is not a word by itself, and "Floor plans" because the
        // word does not come last.
        const char* name;
        const char* phrase;
    } cases[] = {{"Fourth", "Fourth floor"}, {"Main Floor", "Main Floor"},       {"ground FLOOR", "ground FLOOR"},
                 {"Floor", "Floor"},         {"Dancefloor", "Dancefloor floor"}, {"Floor plans", "Floor plans floor"}};
    for (const Case& c : cases) {
        b.floorNames[9] = c.name;
        EXPECT_EQ(floorPhrase(b, 9), c.phrase) << c.name;
    }
    // The same phrase has to reach the caller in the message for a change of floor: Epsilon on
    // floor 4 is the next room up from Beta.
    b.call.curUser.userFlags |= USER_FLOORS;
    b.floorNames[4] = "Top Floor";
    go("Beta Room");
    std::string out = go();
    EXPECT_EQ(room(), epsilon);
    EXPECT_TRUE(has(out, "(going to the Top Floor)")) << out;
}

TEST_F(RoomNavTest, FloorFile) {
    writeBytes(kFloorFile, {});
    // A line is a two-digit floor number followed directly by the name. The last name has 20
    // characters, one too many.
    std::string text = "00Main\n03Third  floor\n\n  07Indented\n16Nowhere\n02" + std::string(20, 'x') + "\n";
    writeBytes(kFloorFile, std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_THROW(loadFloors(b), CrashRequest) << "a name over 19 characters";
    text = "00Main\n03Third  floor\n\n  07Indented\n16Nowhere\n";
    writeBytes(kFloorFile, std::vector<uint8_t>(text.begin(), text.end()));
    // Floor 16 lies beyond the last floor, 15, and its line is passed over without an error, as is
    // the empty line.
    loadFloors(b);
    EXPECT_EQ(b.floorNames[0], "Main");
    EXPECT_EQ(b.floorNames[3], "Third floor") << "blanks squeezed";
    EXPECT_EQ(b.floorNames[7], "Indented") << "leading blanks are trimmed before the line is read";
    // The set-up named floors 1 and 4; loading clears them because the file does not mention them.
    for (int f : {1, 2, 4, 15}) EXPECT_EQ(b.floorNames[static_cast<size_t>(f)], "") << f;

    // The lowest floor without a name is taken, here 1. Capitals go to the start and after the
    // full stop, and the rest is lowered, so "IS" becomes "is".
    EXPECT_EQ(createFloor(b, "the cellar. it IS"), 1);
    EXPECT_EQ(b.floorNames[1], "The cellar. It is");
    // The file is written afresh in floor order from the names in memory, so the empty line, the
    // extra blanks and floor 16 are gone.
    EXPECT_EQ(readText(kFloorFile), "00Main\n01The cellar. It is\n03Third floor\n07Indented\n");
    EXPECT_EQ(findFloor(b, "ird", true), 3);
    // Both "The cellar. It is" and "Indented" contain an e. With `true` the part must fit one
    // floor; with `false` the lowest that fits is given.
    EXPECT_EQ(findFloor(b, "e", true), std::nullopt) << "several";
    EXPECT_EQ(findFloor(b, "e", false), 1) << "the first";
}

TEST_F(RoomNavTest, FloorCommands) {
    b.call.curUser.userFlags |= USER_FLOORS | USER_AIDE | USER_SYSOP;
    auto floorCmd = [&](int code, const std::string& arg, std::vector<PairLine::Step> script = {}) {
        // floorCommand takes its argument from the menu state and not as a parameter, so it is set
        // before each call.
        b.call.menuArg = arg;
        return talk(script, [&] { floorCommand(b, code); });
    };
    b.floorNames[5] = "Main Street";
    std::string out = floorCmd(136, "main");
    EXPECT_TRUE(has(out, "[T72] main")) << "contained in Main Street: " << out;
    out = floorCmd(136, "");
    EXPECT_TRUE(has(out, "[T71]")) << out;
    floorCmd(136, "the attic");
    // Floors 0, 1, 3, 4 and 5 have names by now, so the new one fills the gap at 2.
    EXPECT_EQ(b.floorNames[2], "The attic");
    floorCmd(138, "attic", {{"new name", "ATTIC of Doom\r"}});
    EXPECT_EQ(b.floorNames[2], "ATTIC of Doom") << "a rename keeps the name as typed";
    out = floorCmd(138, "nowhere");
    EXPECT_TRUE(has(out, "[T74] nowhere")) << out;

    // Goto floor: the next floor up with new messages, then around to floor 0.
    const int expected[] = {delta, beta, epsilon, alpha};
    for (int r : expected) {
        out = floorCmd(132, "");
        EXPECT_EQ(room(), r) << out;
    }
    // A floor asked for by name is entered even though the round above has already been through
    // its room.
    out = floorCmd(135, "fourth");
    EXPECT_EQ(room(), epsilon) << out;
    out = floorCmd(135, "nowhere");
    EXPECT_TRUE(has(out, "[T19] nowhere")) << out;

    // Deleting a floor without its rooms moves them to floor 0; with them, kills all but the kept ones.
    floorCmd(137, "third", {{"Delete all rooms", "n"}});
    EXPECT_EQ(b.floorNames[3], "");
    EXPECT_EQ(b.roomtab[static_cast<size_t>(beta)].floor, 0);
    RoomRecord rec;
    readRoom(b, epsilon, rec);
    // The flag is written to the room file and to the summary, so both agree that Epsilon is kept
    // when the floor is deleted.
    rec.flags |= ROOM_PERM;
    writeRoom(b, epsilon, rec);
    summariseRoom(rec, b.roomtab[static_cast<size_t>(epsilon)]);
    // A second room on floor 4 without ROOM_PERM, to set against Epsilon in the same deletion.
    int doomed = addRoom(11, "Doomed", 4);
    floorCmd(137, "fourth", {{"Delete all rooms", "y"}});
    EXPECT_FALSE(b.roomtab[static_cast<size_t>(doomed)].flags & ROOM_INUSE);
    EXPECT_TRUE(b.roomtab[static_cast<size_t>(epsilon)].flags & ROOM_INUSE) << "a permanent room is moved";
    EXPECT_EQ(b.roomtab[static_cast<size_t>(epsilon)].floor, 0);
    EXPECT_EQ(room(), LOBBY) << "the caller was on the floor deleted";
}

TEST_F(RoomNavTest, NamePromptsListWhatFitsAQuestionMarkAndKeepTheText) {
    std::string name;
    // The "?" lists the rooms that fit "amm" and asks again with those letters still in place, so
    // typing "a" completes "amma". The answer is the text as typed; it is not replaced by the full
    // name Gamma.
    std::string out = talk({{"room for it", "amm?"}, {"room for it", "a\r"}},
                           [&] { EXPECT_EQ(getRoomName(b, "room for it", name), 1); });
    EXPECT_EQ(name, "amma") << out;
    EXPECT_TRUE(has(out, "Gamma>")) << out;
    EXPECT_FALSE(has(out, "Alpha>")) << out;

    // `name` still holds the first answer and is emptied so that the floor prompt starts with
    // nothing typed.
    name.clear();
    out = talk({{"floor name", "?"}, {"floor name", "fourth\r"}}, [&] { EXPECT_EQ(getFloorName(b, name), 1); });
    EXPECT_EQ(name, "fourth");
    // A "?" with nothing before it fits all the names; floors without one are left out.
    EXPECT_TRUE(has(out, "Main  First  Third  Fourth  ")) << out;
    out = talk({{"floor name", "\x03"}}, [&] { EXPECT_EQ(getFloorName(b, name), -3); });
}

}  // namespace

}  // namespace vlmr
