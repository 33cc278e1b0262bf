// The aides' room commands and the sysop's account commands, driven by a caller on a real line on a
// board made by the configuration tool: room editing, creation, killing and purging, the notices in
// the Aide room, who may do what, and aborted edits that leave the files as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "commands/accountcommands.h"
#include "commands/aidecommands.h"
#include "commands/commandtables.h"
#include "commands/handlers.h"
#include "commands/roomedit.h"
#include "commands/sysopmenu.h"
#include "core/password.h"
#include "core/timer.h"
#include "msgs/msglist.h"
#include "msgs/msgread.h"
#include "posting/notices.h"
#include "rooms/roomaccess.h"
#include "rooms/roomfile.h"
#include "term/output.h"
#include "tests/support/callerscript.h"
#include "tests/support/capture.h"
#include "tests/support/messageboard.h"
#include "text/menurules.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

using Steps = std::vector<std::pair<std::string, std::string>>;

bool contains(const std::string& hay, std::string_view needle) { return hay.find(needle) != std::string::npos; }

// The caller is Alice, an aide whose account is stored in the user log. Tests that need a sysop or
// another role change the flags in b.call.curUser only, so her stored record keeps the flags it
// was made with.
struct AideTest : ::testing::Test, MessageBoard {
    int alice = -1;
    CapturedConsole console;

    void SetUp() override {
        b.console = &console;
        alice = addUser("Alice", USER_AIDE | USER_PERM);
        logIn(alice);
    }

    // The caller follows `steps` while `command` runs; everything the board sent.
    std::string run(const Steps& steps, const std::function<void()>& command) {
        // In each step the first text is what the caller waits for and the second is what he then
        // types; an empty second text means he only waits. The script has to exist before the
        // command starts, because the command stops at its prompts until the answers come. What
        // the board sent after the last step is fetched at the end.
        CallerScript script(line, steps);
        command();
        std::string out = script.finish();
        return out + line.received();
    }

    // The texts of the notices in the Aide room, oldest first.
    std::vector<std::string> aideNotices() { return roomMessages(AIDE); }

    // The texts of the messages in room `slot`, oldest first.
    std::vector<std::string> roomMessages(int slot) {
        // Reads the room from the file, not from the room the caller is in. Unused list entries
        // have number 0, and an entry counts only if findMessage finds that very message at its
        // sector. The search leaves the message in b.call.curMsg, so calling this helper replaces
        // the one held there.
        std::vector<std::string> texts;
        RoomRecord aide = room(slot);
        for (size_t i = 0; i < listSlots(aide); ++i) {
            MsgPointer p = aide.msgList[i];
            if (p.msgNo != 0 && findMessage(b, MsgBase::Msg, p.sector, p.msgNo) == p.msgNo)
                texts.push_back(b.call.curMsg.msgText);
        }
        return texts;
    }

    // Loads the room as the current one and marks it known to the caller, as if he had been let in
    // before.
    void enter(int slot) {
        loadRoom(b, slot);
        markRoomKnown(b, slot);
    }
};

}  // namespace

// The menu echoes "Edit room" and the room's summary follows on a line of its own, the question
// right below it.
TEST_F(AideTest, EditRoomShowsTheSummaryOnItsOwnLine) {
    addRoom(3, "Chatter");
    enter(3);
    std::string out = run({{"Confirm? (Y/N): ", "n"}}, [&] {
        // Stands for the menu's echo, which leaves the cursor at the end of the line. The editor
        // itself has to begin a new line before the summary. Answering no at the first question
        // ends it with false.
        putText(b, "Edit room");
        EXPECT_FALSE(editRoom(b));
    });
    EXPECT_TRUE(contains(out, "Edit room\r\nChatter a public room")) << out;
    EXPECT_TRUE(contains(out, "max # msgs: 64\r\nConfirm? (Y/N): ")) << "no blank line before the question: " << out;
}

// Callers know a room by the id stored in their accounts. Giving the room a new id therefore shuts
// out everyone who knew the old one, without touching their records at that moment.
TEST_F(AideTest, APublicRoomMadePrivateWithANewIdAsksEveryCallerForItsPassword) {
    addRoom(3, "Garden");
    const uint16_t oldId = b.roomtab[3].roomId;
    int bob = addUser("Bob");
    EXPECT_EQ(user(bob).roomAccess[3], oldId) << "Bob knows the public room";
    enter(3);

    bool saved = false;
    // Turning the room private leads straight on to the question about a new id and then to the
    // password. "abc" is refused and the same prompt comes again, while "Secret" is taken. Nothing
    // counts as saved until the last Confirm.
    std::string out = run({{"Confirm? (Y/N): ", "y"},
                           {"Edit room: ", "p"},
                           {"Public? (Y/N/Quit): ", "n"},
                           {"? (Y/N): ", "y"},  // text 121: a new id
                           {"Pw: ", "abc\r"},   // too short: asked again
                           {"Pw: ", "Secret\r"},
                           {"Edit room: ", "q"},
                           {"Confirm? (Y/N/Quit): ", "y"}},
                          [&] { saved = editRoom(b); });
    ASSERT_TRUE(saved) << out;
    RoomRecord garden = room(3);
    // The id must have changed both in the file and in the table in memory, since access is
    // checked against the table.
    EXPECT_NE(garden.roomId, oldId);
    EXPECT_EQ(b.roomtab[3].roomId, garden.roomId);
    EXPECT_FALSE(garden.flags & ROOM_PUBLIC);
    EXPECT_TRUE(isPasswordHash(garden.password)) << "stored as a hash";

    // Bob's next login: the room is no longer known to him; its full name and the password get him in.
    b.call.curUser = user(bob);
    b.call.curLogSlot = bob;
    refreshRoomAccess(b);
    EXPECT_EQ(b.call.curUser.roomAccess[3], 0);
    EXPECT_FALSE(canSeeRoom(b, 3));
    EXPECT_EQ(roomEntryRule(b, 3, true), RoomEntry::AskPassword);
    EXPECT_EQ(roomEntryRule(b, 3, false), RoomEntry::Refuse);
    // The password was set as "Secret" and is tried as "secret", so upper and lower case count as
    // the same.
    EXPECT_TRUE(checkRoomPassword(b, 3, "secret"));
}

// Each case sets up a room with given flags, goes through one entry of the editor, saves, and then
// checks the flags in the file. Only the bits named in set and clear are compared, so other flags
// may differ.
TEST_F(AideTest, EditEntriesThatCatchFaults) {
    b.call.curUser.userFlags |= USER_SYSOP;  // eXclusive and Directory are the sysop's
    struct Case {
        const char* what;
        uint16_t flags;  // besides ROOM_INUSE; ROOM_PUBLIC unless stated
        Steps steps;
        uint16_t set, clear;  // flags the saved room must have and lack
        // A text the board must show on the way, or "" when none is checked.
        const char* shows;
    };
    const char* permanent = "Lobby, Aide and Dir/Net rooms are permanent";
    std::vector<Case> cases = {
        {"eXclusive answered no makes the room public",
         0,
         {{"Edit room: ", "x"}, {"Exclusive? (Y/N/Quit): ", "n"}},
         ROOM_PUBLIC,
         0,
         ""},
        {"eXclusive answered yes",
         ROOM_PUBLIC,
         {{"Edit room: ", "x"}, {"Exclusive? (Y/N/Quit): ", "y"}, {"? (Y/N): ", "n"}},
         0,
         ROOM_PUBLIC,
         ""},
        {"a directory room is never temporary",
         ROOM_PUBLIC | ROOM_DIRECTORY | ROOM_PERM,
         {{"Edit room: ", "t"}},
         ROOM_PERM,
         0,
         permanent},
        {"a network room is never temporary",
         ROOM_PUBLIC | ROOM_NETWORK | ROOM_PERM,
         {{"Edit room: ", "t"}},
         ROOM_PERM,
         0,
         permanent},
        {"a plain room may be",
         ROOM_PUBLIC | ROOM_PERM,
         {{"Edit room: ", "t"}, {"Temporary room? (Y/N/Quit): ", "y"}},
         0,
         ROOM_PERM,
         ""},
        {"making a room a network room makes it permanent",
         ROOM_PUBLIC,
         {{"Edit room: ", "e"}, {"Network? (Y/N/Quit): ", "y"}},
         ROOM_NETWORK | ROOM_PERM,
         0,
         ""},
        {"Quit leaves a flag as it was",
         ROOM_PUBLIC | ROOM_READONLY,
         {{"Edit room: ", "w"}, {"Writeable? (Y/N/Quit): ", "q"}},
         ROOM_READONLY,
         0,
         ""},
    };
    // Each case gets a room slot of its own, so no flags are carried over from the case before.
    int slot = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addRoom(slot, "Room" + std::to_string(slot));
        RoomRecord r = room(slot);
        // The flags are set directly in the record. The file and the table in memory are then both
        // brought up to date, so that the editor starts from one consistent state.
        r.flags = static_cast<uint16_t>(ROOM_INUSE | c.flags);
        writeRoom(b, slot, r);
        summariseRoom(r, b.roomtab[slot]);
        enter(slot);
        // The case's own steps are set between the opening question and the closing ones. The
        // questions about sharing come after the final Confirm, both for a room that was a network
        // room and for one that has just become one.
        Steps steps = {{"Confirm? (Y/N): ", "y"}};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.push_back({"Edit room: ", "q"});
        steps.push_back({"Confirm? (Y/N/Quit): ", "y"});
        // A network room asks for the systems to share with: none.
        if ((c.flags | c.set) & ROOM_NETWORK)
            for (const char* q : {"system to share with: ", "system to not share with: "}) steps.push_back({q, "\r"});
        if ((c.flags | c.set) & ROOM_NETWORK) steps.push_back({"All msgs are NET? (Y/N): ", "n"});
        bool saved = false;
        std::string out = run(steps, [&] { saved = editRoom(b); });
        ASSERT_TRUE(saved) << out;
        // Read from the file again, so this shows what was saved and not what the editor held in
        // memory.
        uint16_t flags = room(slot).flags;
        EXPECT_EQ(flags & c.set, c.set) << std::hex << flags << out;
        EXPECT_EQ(flags & c.clear, 0) << std::hex << flags << out;
        if (*c.shows) { EXPECT_TRUE(contains(out, c.shows)) << out; }
        ++slot;
    }
}

// The first key chooses the entry and the rest is the new name, so "nchat" asks for the name chat.
// It matches Chat in another room whatever the case and is refused with text 13. GARDEN matches
// only the room being edited, so it is taken, with its capitals kept.
TEST_F(AideTest, RenamingToAnotherRoomsNameIsRefusedToItsOwnInOtherCaseAccepted) {
    addRoom(3, "Garden");
    addRoom(4, "Chat");
    enter(3);
    std::string out = run({{"Confirm? (Y/N): ", "y"},
                           {"Edit room: ", "nchat\r"},
                           {"Edit room: ", "nGARDEN\r"},
                           {"Edit room: ", "q"},
                           {"Confirm? (Y/N/Quit): ", "y"}},
                          [&] { editRoom(b); });
    EXPECT_TRUE(contains(out, formatText(b, 13, "chat"))) << out;
    EXPECT_EQ(room(3).name, "GARDEN");
    EXPECT_EQ(b.roomtab[3].name, "GARDEN");
    EXPECT_EQ(room(4).name, "Chat");
}

// Lobby can be opened in the editor, but the entries for privacy and name are refused there. Mail
// is refused before the first question, and Aide cannot be killed.
TEST_F(AideTest, TheFixedRoomsRefuseTheirEntries) {
    enter(LOBBY);
    std::string out = run({{"Confirm? (Y/N): ", "y"},
                           {"Edit room: ", "p"},
                           {"Edit room: ", "nHall\r"},
                           {"Edit room: ", "q"},
                           {"Confirm? (Y/N/Quit): ", "n"}},
                          [&] { EXPECT_FALSE(editRoom(b)); });
    size_t refusals = 0;
    // Counts how often text 144 appears, going on one character after each find. One refusal for p
    // and one for n are expected.
    for (size_t at = out.find(formatText(b, 144, {})); at != std::string::npos;
         at = out.find(formatText(b, 144, {}), at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 2u) << out;
    EXPECT_EQ(room(LOBBY).name, "Lobby");

    loadRoom(b, MAIL);
    out = run({}, [&] { EXPECT_FALSE(editRoom(b)); });
    EXPECT_TRUE(contains(out, formatText(b, 86, {}))) << out;
    enter(AIDE);
    out = run({}, [&] { aideCommand(b, 113); });
    EXPECT_TRUE(contains(out, formatText(b, 40, {}))) << "the Aide room is never killed: " << out;
    EXPECT_TRUE(room(AIDE).inUse());
}

// Follows a room through its life and expects one notice for each step, in order: made, edited,
// killed, and the purge of empty rooms. From what they do here, aide command 111 edits the current
// room, 113 kills it and 110 removes the empty ones.
TEST_F(AideTest, EachChangeIsAnnouncedInTheAideRoom) {
    run({{"Name for new room: ", "my garden\r"},
         {"floor name: ", "\r"},
         {"Make room public? (Y/N): ", "y"},
         {"Install it? (Y/N): ", "y"}},
        [&] { createRoom(b); });
    // Making a room also takes the caller into it, so its slot is read from the current room.
    // Slots below 3 belong to the fixed rooms, and 3 is the lowest a new room may get.
    const int garden = b.call.curRoomNo;
    ASSERT_GE(garden, 3);
    EXPECT_EQ(room(garden).name, "My Garden") << "each word capitalised";
    EXPECT_EQ(b.call.curUser.roomAccess[garden], b.roomtab[garden].roomId) << "the creator knows his room";

    run({{"Confirm? (Y/N): ", "y"},
         {"Edit room: ", "nOur Garden\r"},
         {"Edit room: ", "q"},
         {"Confirm? (Y/N/Quit): ", "y"}},
        [&] { aideCommand(b, 111); });
    // The caller stands in the room he kills, so he has to be moved, and he ends up in the Lobby.
    run({{"Confirm? (Y/N): ", "y"}}, [&] { aideCommand(b, 113); });
    EXPECT_EQ(b.call.curRoomNo, LOBBY);
    EXPECT_FALSE(b.roomtab[garden].flags & ROOM_INUSE);
    RoomRecord none;
    EXPECT_EQ(room(garden).encode(), none.encode()) << "a killed room's slot is all zeros";

    // Both rooms are empty and differ only in ROOM_PERM, so that flag alone explains why one
    // stays.
    addRoom(4, "Empty One");
    addRoom(5, "Kept", ROOM_PERM);
    run({{"Confirm? (Y/N): ", "y"}}, [&] { aideCommand(b, 110); });
    EXPECT_FALSE(b.roomtab[4].flags & ROOM_INUSE);
    EXPECT_TRUE(b.roomtab[5].flags & ROOM_INUSE) << "a permanent room stays";

    std::vector<std::string> notices = aideNotices();
    // An ASSERT, because the lines below index the list and must not run when a notice is missing.
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_TRUE(contains(notices[0], "My Garden a public room, floor: ")) << notices[0];
    EXPECT_TRUE(contains(notices[0], " created by Alice.")) << notices[0];
    EXPECT_TRUE(contains(notices[1], "My Garden> edited to Our Garden a public room, ")) << notices[1];
    EXPECT_TRUE(contains(notices[1], " by Alice")) << notices[1];
    // The notice has the new name, since the room was renamed before it was killed.
    EXPECT_EQ(notices[2], "Our Garden killed by Alice");
    EXPECT_EQ(notices[3], "The following empty rooms deleted by Alice: Empty One> ");
}

// With no free slot, a new room takes the place of an empty room that is not permanent. If there
// is none, the creation is refused and nothing changes.
TEST_F(AideTest, CreatingARoomWithEverySlotUsed) {
    // All slots from 3 upwards are filled with permanent rooms. The last one then loses ROOM_PERM,
    // in the file and in the table alike, which leaves exactly one candidate.
    for (int r = 3; r < b.cfg.roomSlots; ++r) addRoom(r, "Room" + std::to_string(r), ROOM_PERM);
    RoomRecord last = room(b.cfg.roomSlots - 1);
    last.flags = static_cast<uint16_t>(last.flags & ~ROOM_PERM);  // an empty room that may go
    writeRoom(b, b.cfg.roomSlots - 1, last);
    summariseRoom(last, b.roomtab[b.cfg.roomSlots - 1]);
    Steps create = {{"Name for new room: ", "Fresh\r"},
                    {"floor name: ", "\r"},
                    {"Make room public? (Y/N): ", "n"},
                    {"Password for room: ", "abcd\r"},
                    {"Install it? (Y/N): ", "y"}};
    // The new room has to turn up in the slot of the purged one, and the caller with it.
    std::string out = run(create, [&] { createRoom(b); });
    EXPECT_EQ(b.call.curRoomNo, b.cfg.roomSlots - 1) << out;
    EXPECT_EQ(room(b.cfg.roomSlots - 1).name, "Fresh");
    EXPECT_TRUE(contains(out, "\"Fresh\", a private room.")) << out;
    EXPECT_EQ(aideNotices().size(), 1u) << "the purged room gets no notice of its own";

    // Every room permanent now: nothing can be purged.
    RoomRecord fresh = room(b.cfg.roomSlots - 1);
    // The room just made becomes the last permanent one. Its flag must also reach the table, or
    // the two would disagree about whether it may go.
    fresh.flags |= ROOM_PERM;
    writeRoom(b, b.cfg.roomSlots - 1, fresh);
    summariseRoom(fresh, b.roomtab[b.cfg.roomSlots - 1]);
    // Moves the caller to a room other than the last, so it can be told whether he is brought back
    // to where he was.
    loadRoom(b, 3);
    // Taken after the changes above, so any difference found later was made by the refused
    // creation.
    std::vector<uint8_t> before = readBytes(kRoomFile);
    // The name is asked for before the board finds out that there is no slot, so one prompt still
    // has to be answered.
    out = run({{"Name for new room: ", "Another\r"}}, [&] { createRoom(b); });
    EXPECT_TRUE(contains(out, formatText(b, 18, {}))) << out;
    EXPECT_EQ(b.call.curRoomNo, 3) << "back in the room he was in";
    EXPECT_EQ(readBytes(kRoomFile), before);
}

// Tries the same four things with five roles. The rights do not simply build on each other: Lure
// follows the room aide flag even in a room where he is not listed, while an aide or sysop without
// that flag is refused.
TEST_F(AideTest, WhoMayDoWhat) {
    addRoom(3, "Garden");
    int carol = addUser("Carol");
    RoomRecord garden = room(3);
    struct Role {
        const char* name;
        uint16_t flags;
        bool listedAsRoomAide;
    };
    struct Expect {
        bool createsRooms;  // Enter Room asks for a name (else text 30)
        bool lures;         // the aide menu's Lure asks "who" (else text 39)
        bool editMenu;      // the room editor's aide rows are open to him
        bool sysopRows;     // and its sysop rows
    };
    std::vector<std::pair<Role, Expect>> cases = {
        {{"plain caller", 0, false}, {false, false, false, false}},
        {{"room aide in his room", USER_ROOMAIDE, true}, {false, true, true, false}},
        {{"room aide not listed here", USER_ROOMAIDE, false}, {false, true, false, false}},
        {{"aide", USER_AIDE, false}, {true, false, true, false}},
        {{"sysop", USER_SYSOP | USER_AIDE, false}, {true, false, true, true}},
    };
    for (const auto& [role, expect] : cases) {
        SCOPED_TRACE(role.name);
        // The list of a room's aides holds log slots, and kNoRoomAide marks an unused place. The
        // record has to be written before enter() below, which loads the room from the file.
        garden.roomAides[0] = role.listedAsRoomAide ? static_cast<uint16_t>(carol) : kNoRoomAide;
        writeRoom(b, 3, garden);
        logIn(carol);
        // Comes after logIn, which brings in Carol's stored account and would undo the role given
        // here. The flags are replaced as a whole, so nothing is left from the role before.
        b.call.curUser.userFlags = static_cast<uint16_t>(USER_INUSE | USER_EXPERT | role.flags);
        enter(3);

        // An empty name ends the creation at once, so the prompt can be looked for without making
        // a room. Roles that should be refused get no steps, since no prompt will come.
        Steps asked = {{"Name for new room: ", "\r"}};
        std::string out = run(expect.createsRooms ? asked : Steps{}, [&] { createRoom(b); });
        EXPECT_EQ(contains(out, "Name for new room"), expect.createsRooms) << out;
        EXPECT_EQ(contains(out, formatText(b, 30, {})), !expect.createsRooms) << out;

        // Aide command 117 is Lure. An empty answer to "who" ends it without changing an account.
        out = run(expect.lures ? Steps{{"who: ", "\r"}} : Steps{}, [&] { aideCommand(b, 117); });
        EXPECT_EQ(contains(out, "who"), expect.lures) << out;
        EXPECT_EQ(contains(out, formatText(b, 39, {})), !expect.lures) << out;

        // The aide menu ("." then "A") is there only for aides and the room aides of this room.
        const KeyRow* extended = findMenuRow(b, mainCommands(), '.');
        ASSERT_NE(extended, nullptr);
        // The search takes the caller's rights and the current room into account: a row he may not
        // use is not found at all. That is how the listed and the unlisted room aide differ.
        EXPECT_EQ(findMenuRow(b, extended->subMenu, 'a') != nullptr, expect.editMenu);
        if (!expect.editMenu) continue;
        // In the editor the Anonymous row is theirs, the Directory row the sysop's: a row the caller
        // may not use is ignored, so the key after it is the one that counts.
        Steps edit = {{"Confirm? (Y/N): ", "y"}, {"Edit room: ", "a"}, {"(Y/N/Quit): ", "q"}};
        if (expect.sysopRows)
            edit.insert(edit.end(), {{"Edit room: ", "d"}, {"(Y/N/Quit): ", "q"}, {"Edit room: ", "q"}});
        else
            edit.push_back({"Edit room: ", "dq"});
        // The edit ends with no, so every role starts from the same room.
        edit.push_back({"Confirm? (Y/N/Quit): ", "n"});
        out = run(edit, [&] { EXPECT_FALSE(editRoom(b)); });
        EXPECT_TRUE(contains(out, "Anonymous")) << out;
        EXPECT_EQ(contains(out, "Directory room"), expect.sysopRows) << out;
    }

    // Callers may create rooms when the board allows it; nobody who is not logged in may.
    b.cfg.flags |= CFG_ANYCREATE;
    b.call.curUser.userFlags = USER_INUSE | USER_EXPERT;
    std::string out = run({{"Name for new room: ", "\r"}}, [&] { createRoom(b); });
    EXPECT_TRUE(contains(out, "Name for new room")) << out;
    // The setting is still on, but a caller who is not logged in is refused first, and with text
    // 29 instead of 30.
    b.call.loggedIn = false;
    out = run({}, [&] { createRoom(b); });
    EXPECT_TRUE(contains(out, formatText(b, 29, {}))) << out;
}

// With CFG2_SYSOPMENU set, sitting at the console is no longer enough, and neither is being an
// aide there. Only the sysop flag of a caller who has logged in opens the menu, and then it opens
// from the line too.
TEST_F(AideTest, TheSysopMenuClosedByTheConfigurationOpensOnlyToALoggedInSysop) {
    b.cfg.flags2 |= CFG2_SYSOPMENU;
    struct Case {
        const char* who;
        bool atConsole, loggedIn;
        uint16_t flags;
        bool opens;
    };
    for (Case c : {Case{"nobody at the console", true, false, 0, false},
                   Case{"an aide at the console", true, true, USER_AIDE, false},
                   Case{"a logged-in sysop on the line", false, true, USER_SYSOP | USER_AIDE, true}}) {
        SCOPED_TRACE(c.who);
        b.call.consoleMode = c.atConsole;
        b.call.loggedIn = c.loggedIn;
        b.call.curUser.userFlags = static_cast<uint16_t>(USER_INUSE | USER_EXPERT | c.flags);
        // The closed cases get no steps, since the command has to return without asking anything.
        std::string out = run(c.opens ? Steps{{"Sysop fn: ", "q"}} : Steps{}, [&] { sysopMenu(b); });
        EXPECT_EQ(contains(out, "Sysop fn: "), c.opens) << out;
        if (!c.opens) { EXPECT_EQ(console.text, "") << "refused without a word"; }
    }
}

// The first part types doubtful names at the prompt for a new room and checks what is stored. The
// second tries a path where the room editor wants a plain file name.
TEST_F(AideTest, BadAnswersAreRefusedOrCut) {
    struct Case {
        const char* what;
        std::string typed;
        std::string stored;  // "" = no room made
    };
    // The 26 letters are cut after s, the 19th, and the first letter of a name is made a capital.
    // The literal with control characters is split because a hex escape takes all hex digits that
    // follow, so "\x02den" would swallow the d and the e.
    std::vector<Case> cases = {
        {"an over-long name is cut to 19 characters", "abcdefghijklmnopqrstuvwxyz\r", "Abcdefghijklmnopqrs"},
        {"control characters never reach the name",
         "gar\x01\x02"
         "den\r",
         "Garden"},
        {"a slash names no file: it is kept", "in/out\r", "In/out"},
        {"an empty name makes no room", "\r", ""},
        {"nor blanks alone", "   \r", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts in the Lobby, so still being there afterwards means that no room was
        // made.
        loadRoom(b, LOBBY);
        Steps steps = {{"Name for new room: ", c.typed}};
        // The further questions come only when the name was accepted.
        if (!c.stored.empty())
            steps.insert(steps.end(),
                         {{"floor name: ", "\r"}, {"Make room public? (Y/N): ", "y"}, {"Install it? (Y/N): ", "y"}});
        std::string out = run(steps, [&] { createRoom(b); });
        if (c.stored.empty()) {
            EXPECT_EQ(b.call.curRoomNo, LOBBY) << out;
        } else {
            ASSERT_NE(b.call.curRoomNo, LOBBY) << out;
            EXPECT_EQ(room(b.call.curRoomNo).name, c.stored);
        }
    }

    // File names of a room are plain names: a path is refused and the old value kept.
    b.call.curUser.userFlags |= USER_SYSOP;
    // Slot 8 lies clear of the three rooms made by the cases above.
    addRoom(8, "Files");
    enter(8);
    // "../x" is refused and the same prompt comes again, so "news" is the answer that counts. The
    // room has no journal file until the last Confirm saves it.
    std::string out = run({{"Confirm? (Y/N): ", "y"},
                           {"Edit room: ", "j"},
                           {"Journal? (Y/N/Quit): ", "y"},
                           {"File: ", "../x\r"},
                           {"File: ", "news\r"},
                           {"Save current messages? (Y/N): ", "n"},
                           {"Edit room: ", "q"},
                           {"Confirm? (Y/N/Quit): ", "y"}},
                          [&] { editRoom(b); });
    EXPECT_TRUE(contains(out, "A plain name, please")) << out;
    EXPECT_EQ(room(8).archiveName, "news");
}

// Compares both files byte for byte with copies made before the first attempt. This also catches a
// write that was made and only partly undone, which a look at single fields could miss.
TEST_F(AideTest, AnAbortAtAnyPromptLeavesTheRoomFileAndTheUserLogAsTheyWere) {
    addRoom(3, "Garden");
    enter(3);
    std::vector<uint8_t> rooms = readBytes(kRoomFile), users = readBytes("vlmrlog.sys");
    // Ctrl-C, character 3, is the key that aborts a prompt.
    const std::string ctrlC = "\x03";
    // When creating, an abort at any question ends the whole command, just as a no at the last one
    // does.
    std::vector<std::pair<const char*, Steps>> creating = {
        {"at the name", {{"Name for new room: ", ctrlC}}},
        {"at the floor", {{"Name for new room: ", "Pond\r"}, {"floor name: ", ctrlC}}},
        {"at the password",
         {{"Name for new room: ", "Pond\r"},
          {"floor name: ", "\r"},
          {"Make room public? (Y/N): ", "n"},
          {"Password for room: ", ctrlC}}},
        {"answering no to Install it",
         {{"Name for new room: ", "Pond\r"},
          {"floor name: ", "\r"},
          {"Make room public? (Y/N): ", "y"},
          {"Install it? (Y/N): ", "n"}}},
    };
    for (const auto& [what, steps] : creating) {
        SCOPED_TRACE(what);
        run(steps, [&] { createRoom(b); });
        // The caller must be back in the room he came from, not in the one he was about to make.
        EXPECT_EQ(b.call.curRoomNo, 3);
        EXPECT_EQ(readBytes(kRoomFile), rooms);
    }
    // When editing, an abort ends only the entry it was typed in, and the editor asks for the next
    // one. After the aborted password the summary must again say "a public room": the change to
    // private is taken back along with it. The final no then drops whatever else was changed.
    std::vector<std::pair<const char*, Steps>> editing = {
        {"at the first Confirm", {{"Confirm? (Y/N): ", "n"}}},
        {"at the password, then no at Quit edit",
         {{"Confirm? (Y/N): ", "y"},
          {"Edit room: ", "p"},
          {"Public? (Y/N/Quit): ", "n"},
          {"? (Y/N): ", "y"},
          {"Pw: ", ctrlC},
          {"Edit room: ", "s"},
          {"a public room", ""},
          {"Edit room: ", "q"},
          {"Confirm? (Y/N/Quit): ", "n"}}},
        {"at the number of messages, then no",
         {{"Confirm? (Y/N): ", "y"},
          {"Edit room: ", "u"},
          {"max: ", ctrlC},
          {"Edit room: ", "nPond\r"},
          {"Edit room: ", "q"},
          {"Confirm? (Y/N/Quit): ", "n"}}},
    };
    for (const auto& [what, steps] : editing) {
        SCOPED_TRACE(what);
        std::string out = run(steps, [&] { EXPECT_FALSE(editRoom(b)); });
        EXPECT_EQ(readBytes(kRoomFile), rooms) << out;
        // Pond had been accepted as the name in the last case, so the room held in memory has to
        // be put back too, not only the file left alone.
        EXPECT_EQ(b.call.roombuf.name, "Garden");
    }

    // The sysop's edit of an account: an abort at a number keeps the value, no at Quit edit keeps the log.
    b.call.curUser.userFlags |= USER_SYSOP;  // a sysop on the line
    // An abort at "who" leads back to the sysop menu. Inside the user edit, an abort at the time
    // leads back to "User edit". The sysop flag and the password are then changed, and both must
    // be forgotten when the last question is answered with no.
    std::string out = run({{"Sysop fn: ", "d"},
                           {"who: ", ctrlC},
                           {"Sysop fn: ", "d"},
                           {"who: ", "alice\r"},
                           {"Confirm? (Y/N): ", "y"},
                           {"User edit: ", "t"},
                           {"time: ", ctrlC},
                           {"User edit: ", "s"},
                           {"User edit: ", "wnewpass\r"},
                           {"User edit: ", "q"},
                           {"Confirm? (Y/N): ", "n"},
                           {"Sysop fn: ", "q"}},
                          [&] { sysopMenu(b); });
    EXPECT_TRUE(contains(out, "Alice loses sysop privs")) << out;
    // The copy was made before the flags in curUser were raised, and that change is in memory
    // only, so the log must still equal it.
    EXPECT_EQ(readBytes("vlmrlog.sys"), users) << out;
}

// The log table is not ordered by slot, so an edit has to remember which entry belongs to the
// account. This test changes the name and a flag in one edit and then looks at the whole table.
TEST_F(AideTest, TheSysopsUserEditKeepsTheRightLogTabEntry) {
    int bob = addUser("Bob");
    // A second account whose name the edit will ask for, so that the search finds an entry that is
    // not Bob's.
    addUser("Rob");
    b.call.curUser.userFlags |= USER_SYSOP;  // a sysop on the line
    // Renaming Bob looks the new name up, which moves foundLogTabIdx; the flags must still go to Bob.
    const std::vector<LogTabEntry> tabBefore = b.logtab;
    // Rob is refused with text 16 and the editor goes on. Robert is accepted, and the a entry then
    // makes him an aide, which has to show in the entry of his own slot.
    std::string out = run({{"Sysop fn: ", "d"},
                           {"who: ", "bob\r"},
                           {"Confirm? (Y/N): ", "y"},
                           {"User edit: ", "nRob\r"},  // taken
                           {"User edit: ", "nRobert\r"},
                           {"User edit: ", "a"},
                           {"User edit: ", "q"},
                           {"Confirm? (Y/N): ", "y"},
                           {"Sysop fn: ", "q"}},
                          [&] { sysopMenu(b); });
    EXPECT_TRUE(contains(out, formatText(b, 16, {}))) << out;
    EXPECT_EQ(user(bob).userName, "Robert");
    // The list of names in memory must follow the stored record, since both hold the name.
    EXPECT_EQ(b.usernames[bob], "Robert");
    for (size_t i = 0; i < b.logtab.size(); ++i) {
        SCOPED_TRACE(b.usernames[b.logtab[i].logSlot]);
        // The index of the table is not the log slot, so each entry is matched by the slot it
        // holds.
        if (b.logtab[i].logSlot == bob)
            EXPECT_EQ(b.logtab[i].ltFlags, LT_INUSE | LT_KEEP) << "an aide is kept";
        else
            EXPECT_EQ(b.logtab[i], tabBefore[i]) << "no other entry changes";
    }
}

// A list is filled from its end, with the newest message in the last slot. Growing from 64 to 128
// moves 5, 6, 7 from places 61 to 63 to places 125 to 127. Shrinking drops the oldest when there
// are too many.
TEST(RoomList, ResizingKeepsTheNewestMessagesAtTheEnd) {
    struct Case {
        uint16_t from, to;
        std::vector<uint32_t> before;  // the list's live numbers, newest last
        std::vector<uint32_t> kept;
    };
    std::vector<Case> cases = {
        {64, 128, {5, 6, 7}, {5, 6, 7}},
        {256, 64, {9, 10}, {9, 10}},
    };
    // A full list of 128 shrunk to 64 keeps its 64 newest.
    Case full{128, 64, {}, {}};
    // Numbers 1 to 128 fill the list completely. Cut to 64, it must lose 1 to 64 and keep 65 to
    // 128.
    for (uint32_t n = 1; n <= 128; ++n) full.before.push_back(n);
    for (uint32_t n = 65; n <= 128; ++n) full.kept.push_back(n);
    cases.push_back(full);
    for (const Case& c : cases) {
        RoomRecord r;
        r.msgSlots = c.from;
        // Puts the numbers at the end of the list: with 3 messages in 64 slots the first goes to
        // 64 - 3 + 0 = 61.
        for (size_t i = 0; i < c.before.size(); ++i) r.msgList[c.from - c.before.size() + i] = {c.before[i], 1};
        resizeRoomList(r, c.to);
        EXPECT_EQ(r.msgSlots, c.to);
        std::vector<uint32_t> live;
        // Goes through the whole array and not just the slots in use, so that numbers left behind
        // a shrunk list are found.
        for (size_t i = 0; i < kMsgListSlots; ++i)
            if (r.msgList[i].msgNo) {
                EXPECT_LT(i, c.to) << "nothing beyond the list";
                live.push_back(r.msgList[i].msgNo);
            }
        EXPECT_EQ(live, c.kept);
        if (!c.kept.empty()) { EXPECT_EQ(r.msgList[c.to - 1].msgNo, c.kept.back()) << "the newest in the last slot"; }
    }
}

// The change needs the setting of the board and a caller who is logged in. It takes effect in
// memory at once and is announced in the Aide room, but the stored account follows later.
TEST_F(AideTest, ACallerChangesHisOwnNameWhenTheBoardAllowsIt) {
    addUser("Bob");
    std::string out = run({}, [&] { changeOwnName(b); });
    EXPECT_TRUE(contains(out, formatText(b, 27, {}))) << "not allowed by the configuration: " << out;
    b.cfg.flags2 |= CFG2_CHANGENAME;
    // Refused names bring the prompt back. "sysop jr" breaks the rule for names and gives text 15,
    // while "bob" and "ALICE" exist already and give text 16. "mary ann" is accepted and gets its
    // capitals.
    out = run({{"new name: ", "sysop jr\r"},  // the name rule
               {"new name: ", "bob\r"},       // another account's
               {"new name: ", "ALICE\r"},     // his own in other case is taken too
               {"new name: ", "mary ann\r"}},
              [&] { changeOwnName(b); });
    EXPECT_TRUE(contains(out, "Current: Alice")) << out;
    EXPECT_TRUE(contains(out, formatText(b, 15, {}))) << out;
    // Text 16 must be there twice, for Bob's name and for his own, so the second search starts
    // behind the first find.
    size_t taken = out.find(formatText(b, 16, {}));
    ASSERT_NE(taken, std::string::npos) << out;
    EXPECT_NE(out.find(formatText(b, 16, {}), taken + 1), std::string::npos) << "refused twice: " << out;
    EXPECT_EQ(b.call.curUser.userName, "Mary Ann");
    EXPECT_EQ(b.usernames[alice], "Mary Ann");
    EXPECT_EQ(user(alice).userName, "Alice") << "the record itself is written at logout";
    std::vector<std::string> notices = aideNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(contains(notices[0], "Alice -> Mary Ann")) << notices[0];

    // The setting stays on, so text 14 can only come from the missing login.
    b.call.loggedIn = false;
    out = run({}, [&] { changeOwnName(b); });
    EXPECT_TRUE(contains(out, formatText(b, 14, {}))) << out;
}

// A password that breaks the rule gives text 17. If the second entry differs, both are asked for
// again from the start. "ABC123" is accepted as a repeat of "abc123", since case does not count.
TEST_F(AideTest, ACallersNewPasswordFollowsTheRuleIsTypedTwiceAndStaysOffTheConsole) {
    std::string out = run({{"New password: ", "abc\r"},
                           {"New password: ", "abc123\r"},
                           {"Re-enter new password to confirm: ", "abc124\r"},
                           {"Didn't match!", ""},
                           {"New password: ", "abc123\r"},
                           {"Re-enter new password to confirm: ", "ABC123\r"}},
                          [&] { changeOwnPassword(b); });
    EXPECT_TRUE(contains(out, formatText(b, 17, {}))) << out;
    EXPECT_FALSE(contains(out, "abc123")) << "echoed as stars";
    // Looks for "abc" alone, so even the start of any of the passwords would be noticed on the
    // console.
    EXPECT_FALSE(contains(console.text, "abc")) << console.text;
    // Unlike a new name, the password is in the stored record at once, and there only as a hash.
    UserRecord saved = user(alice);
    EXPECT_TRUE(isPasswordHash(saved.password));
    EXPECT_TRUE(checkPassword(saved.password, "abc123").match);
    // Typing a password changes the echo mode, and a command that left it so would hide what the
    // caller types next.
    EXPECT_EQ(b.call.echoMode, ECHO_BOTH) << "the echo comes back";

    b.call.loggedIn = false;
    out = run({}, [&] { changeOwnPassword(b); });
    EXPECT_TRUE(contains(out, formatText(b, 28, {}))) << out;
}

// Set date/time: the year with its four digits (two are refused), a day the month does not have is
// refused with text 3 and the date asked again, an empty hour keeps the time of day; the caller's time
// left is what it was, whatever the new clock says.
TEST_F(AideTest, SetDateTimeTakesAFourDigitYear) {
    // The steps the caller goes through and the date and time the clock must show afterwards. The
    // seconds are not compared.
    struct Case {
        Steps steps;
        LocalTime after;
    } cases[] = {
        {{{"Set? (Y/N): ", "n"}}, {2026, 3, 14, 12, 0}},
        {{{"Set? (Y/N): ", "y"},
          {"Year: ", "99\r"},
          {"Must be at least 1985.", ""},
          {"Year: ", "2027\r"},
          {"Month: ", "2\r"},
          {"Day: ", "30\r"},
          {fetchText(b, 3), ""},
          {"Year: ", "2028\r"},
          {"Month: ", "2\r"},
          {"Day: ", "29\r"},
          {"Hour: ", "7\r"},
          {"Minute: ", "30\r"}},
         {2028, 2, 29, 7, 30}},
        {{{"Set? (Y/N): ", "y"}, {"Year: ", "2000\r"}, {"Month: ", "1\r"}, {"Day: ", "1\r"}, {"Hour: ", "\r"}},
         {2000, 1, 1, 12, 0}},
    };
    for (const Case& c : cases) {
        // Every case moves the clock, so it is set back to the same start first.
        clock.set(LocalTime{2026, 3, 14, 12, 0, 0, 0, 6});
        // The timer is measured against the clock that is about to jump. If it were not adjusted,
        // a change to 2028 would use up the 600 seconds at once, and one to 2000 would leave the
        // caller years.
        startTimer(clock, b.call.callTimer, 600);
        // 30 February is refused after the day, and the questions begin again with the year. 2028
        // is a leap year, so 29 February is accepted. In the last case an empty hour ends the
        // questions, and 12:00 is kept.
        std::string out = run(c.steps, [&] { aideCommand(b, 114); });
        EXPECT_TRUE(contains(out, "Current date/time is: 14-Mar-26 12:00")) << out;
        LocalTime now = clock.now();
        SCOPED_TRACE(out);
        EXPECT_EQ(now.year, c.after.year);
        EXPECT_EQ(now.month, c.after.month);
        EXPECT_EQ(now.day, c.after.day);
        EXPECT_EQ(now.hour, c.after.hour);
        EXPECT_EQ(now.minute, c.after.minute);
        EXPECT_NEAR(secondsLeft(clock, b.call.callTimer), 600, 5) << "the time left is kept";
    }
}

TEST_F(AideTest, JournalInsertMessageAndLure) {
    // The journal and the list of callers are the sysop's, while Lure asks for the room aide flag,
    // so the caller needs both.
    b.call.curUser.userFlags |= USER_SYSOP | USER_ROOMAIDE;
    addRoom(3, "Garden");
    addRoom(4, "Den");
    // Posted before the room is entered, so that the copy loaded by enter() already has the
    // message in its list.
    postNoticeInRoom(b, 3, "Roses need sun");
    enter(3);
    // Journal: the room's messages saved to news.ark.
    run({{"Confirm? (Y/N): ", "y"},
         {"Edit room: ", "j"},
         {"Journal? (Y/N/Quit): ", "y"},
         {"File: ", "news\r"},
         {"Save current messages? (Y/N): ", "y"},
         {"Edit room: ", "q"},
         {"Confirm? (Y/N/Quit): ", "y"}},
        [&] { editRoom(b); });
    // The name was typed as "news", and the board adds the ending.
    std::vector<uint8_t> ark = readBytes("news.ark");
    EXPECT_TRUE(contains(std::string(ark.begin(), ark.end()), "Roses need sun"));

    // Insert Message: the message remembered by the last notice goes into the current room.
    RoomRecord garden = room(3);
    MsgPointer roses = garden.msgList[listSlots(garden) - 1];
    // Insert Message works on this pointer. It is set by hand here, so the test does not depend on
    // which notice was posted last.
    b.noticeSubject = roses;
    enter(AIDE);
    std::string out = run({}, [&] { aideCommand(b, 112); });
    EXPECT_TRUE(contains(out, formatText(b, 38, {}))) << "not in the Aide room: " << out;
    enter(4);
    run({{"Confirm? (Y/N): ", "y"}}, [&] { aideCommand(b, 112); });
    RoomRecord den = room(4);
    // The whole pointer is the same, number and sector, so Den lists the message already stored
    // for Garden, and its text is not written a second time.
    EXPECT_EQ(den.msgList[listSlots(den) - 1], roses);
    EXPECT_EQ(b.roomtab[4].newestMsgNo, roses.msgNo);
    std::vector<std::string> notices = aideNotices();  // the notice, then the message it speaks of
    ASSERT_GE(notices.size(), 2u);
    EXPECT_EQ(notices[notices.size() - 2], "Following message inserted in Den> by Alice");
    EXPECT_EQ(notices.back(), "Roses need sun");

    // Lure and Unlure a caller into the private room; the sysop lists who may enter it.
    RoomRecord secret = den;
    // Den is made private directly in the file and in the table. The record used is the one read
    // after the insert, so its message list is kept.
    secret.flags = static_cast<uint16_t>(secret.flags & ~ROOM_PUBLIC);
    writeRoom(b, 4, secret);
    summariseRoom(secret, b.roomtab[4]);
    enter(4);
    int bob = addUser("Bob");
    // Lure writes the room's id into Bob's stored account, and that is what lets him in. Unlure,
    // command 118, sets it back to 0. Bob is not on the line, so the checks read his record from
    // the log.
    out = run({{"who: ", "bob\r"}, {"Confirm? (Y/N): ", "y"}}, [&] { aideCommand(b, 117); });
    EXPECT_TRUE(contains(out, "Lure Bob to Den")) << out;
    EXPECT_EQ(user(bob).roomAccess[4], secret.roomId);
    out = run({{"room: ", "den\r"}}, [&] { listUsersInRoom(b); });
    EXPECT_TRUE(contains(out, "Bob")) << out;
    out = run({{"who: ", "bob\r"}, {"Confirm? (Y/N): ", "y"}}, [&] { aideCommand(b, 118); });
    EXPECT_TRUE(contains(out, "Unlure Bob from Den")) << out;
    EXPECT_EQ(user(bob).roomAccess[4], 0);
    out = run({{"room: ", "den\r"}}, [&] { listUsersInRoom(b); });
    // Only the part from the prompt onwards is searched, so a name shown before it would not
    // count.
    EXPECT_FALSE(contains(out.substr(out.find("room: ")), "Bob")) << out;
}

// Move uploads takes each line of the room's upload list in turn: a held file goes to the room the aide
// names under the name he confirms or types, its description into that room's listing and a notice
// into that room. A line naming a file outside the upload directory (the list lies where callers'
// uploads land) moves nothing.
TEST_F(AideTest, MoveUploadsMovesHeldFilesIntoTheRoomsTheAideNames) {
    mkdir("up", 0700);
    mkdir("files", 0700);
    // addRoom returns the slot, and the record is read back so that the directory can be added and
    // written again.
    RoomRecord uploads = room(addRoom(3, "Uploads", ROOM_DIRECTORY | ROOM_UPLOAD));
    uploads.dirPath = "up";
    writeRoom(b, 3, uploads);
    RoomRecord files = room(addRoom(4, "Files", ROOM_DIRECTORY));
    files.dirPath = "files";
    writeRoom(b, 4, files);
    writeBytes("up/20260314.000", {'n', 'o', 't', 'e', 's'});
    writeBytes("up/20260314.001", {'z', 'i', 'p'});
    // This file lies beside the upload directory. It exists and could be read, so a missing file
    // cannot be the reason why it stays where it is.
    writeBytes("outside.txt", {'s', 'e', 'c', 'r', 'e', 't'});
    // (a hex escape takes every hex digit after it: the fields' first letters stand apart)
    std::string list =
        "up/20260314.000|notes.txt\x01Meeting notes\x02"
        "Files\x03"
        "Bob\n"
        "outside.txt|stolen.txt\x01\x02"
        "Files\x03"
        "Eve\n"
        "up/20260314.001|a.zip\x01\x02\x03"
        "Bob\n";
    // In each line the held file and its proposed name are parted by a bar. The description runs
    // up to character 2, the room up to character 3, and the uploader up to the end of the line.
    // The third line has neither description nor room.
    writeBytes("up/upl_move.dat", std::vector<uint8_t>(list.begin(), list.end()));
    // Files has to be known to the caller before he can name it as the place to move to.
    markRoomKnown(b, 4);
    enter(3);

    // An empty answer at the room prompt takes the room from the list. For the third line the
    // caller turns down a.zip, types b.zip and names the room with "fil", the beginning of Files.
    // The line with the outside file gets the same questions as the others and is refused only
    // afterwards, with text 65.
    std::string out = run({{"Name is notes.txt, ok", "y"},
                           {"Move notes.txt", "y"},
                           {"room name null=Files", "\r"},
                           {"Name is stolen.txt, ok", "y"},
                           {"Move stolen.txt", "y"},
                           {"room name null=Files", "\r"},
                           {"Name is a.zip, ok", "n"},
                           {"name", "b.zip\r"},
                           {"Move b.zip", "y"},
                           {"room name", "fil\r"},
                           {"Kill upl_move.dat", "y"}},
                          [&] { aideCommand(b, 116); });
    EXPECT_TRUE(contains(out, "Comment: Meeting notes")) << out;
    EXPECT_EQ(readText("files/notes.txt"), "notes");
    EXPECT_EQ(readText("files/b.zip"), "zip");
    EXPECT_NE(access("files/stolen.txt", F_OK), 0) << "a file from outside the upload directory was moved";
    EXPECT_EQ(readText("outside.txt"), "secret");
    EXPECT_TRUE(contains(out, formatText(b, 65, {}))) << out;
    // b.zip came without a description and gets no line in the listing.
    EXPECT_EQ(readText("files/dir.dir"), "notes.txt Meeting notes\n");
    std::vector<std::string> notices = roomMessages(4);
    // Two notices for three lines: none is posted for the file that was refused.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], "New file notes.txt; Meeting notes, uploaded by Bob.");
    EXPECT_EQ(notices[1], "New file b.zip, uploaded by Bob.");
    EXPECT_NE(access("up/upl_move.dat", F_OK), 0) << "the list was to be deleted";
    // The held file is gone from the upload directory, so it was moved and not copied.
    EXPECT_NE(access("up/20260314.000", F_OK), 0);

    // Without the list: text 64; in a room without uploads: text 23.
    out = run({}, [&] { aideCommand(b, 116); });
    EXPECT_TRUE(contains(out, formatText(b, 64, {}))) << out;
    // In Files the command stops before it looks for a list, since this room takes no uploads.
    enter(4);
    out = run({}, [&] { aideCommand(b, 116); });
    EXPECT_TRUE(contains(out, formatText(b, 23, {}))) << out;
}

}  // namespace vlmr
