// Storing messages: the room's list, the mailboxes, groups, everyone, the network spool, notices, the
// journal file and the letter case of stored texts, on a board made by the configuration tool.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "core/board.h"
#include "formats/calllogrecord.h"
#include "formats/noderecord.h"
#include "msgs/mailgroups.h"
#include "msgs/msglist.h"
#include "msgs/msgread.h"
#include "msgs/textcase.h"
#include "netdata/netspool.h"
#include "netdata/nodetable.h"
#include "posting/commit.h"
#include "posting/delivery.h"
#include "posting/notices.h"
#include "tests/support/messageboard.h"

namespace vlmr {

namespace {

bool contains(const std::string& hay, std::string_view needle) { return hay.find(needle) != std::string::npos; }

// The board `b`, the caller's `line` and helpers such as `user`, `room` and `logIn` come in
// through MessageBoard. The tests store through `post`, then read back what reached the disk with
// `fetch` and `liveList`.
struct StoringTest : ::testing::Test, MessageBoard {
    // Posts `text` from the caller in the current room (to `to` in the Mail room).
    bool post(const std::string& text, const std::string& recipient = "", MailAddressee to = {}) {
        // Starts from an empty record because `fetch` loads what it finds into this same curMsg; a
        // field left from there, such as netDest, would otherwise go out with the next post. The
        // author is the current user, so a test calls `logIn` before it posts.
        b.call.curMsg = MessageRecord{};
        b.call.curMsg.author = b.call.curUser.userName;
        b.call.curMsg.msgText = text;
        b.call.curMsg.recipient = recipient;
        // With the default `to` no mailbox slot is named. Posts in a room use it, and so does mail
        // to a group or to everyone, where `recipient` alone decides who gets it.
        return storeMessage(b, to);
    }

    MailAddressee addressee(int slot) { return MailAddressee{user(slot), slot}; }

    // The message a pointer leads to in `base`, or an empty record.
    MessageRecord fetch(MsgBase base, MsgPointer p) {
        // Number 0 marks an empty pointer. findMessage must give back the very number asked for;
        // any other result counts as not found. A successful call overwrites curMsg, so the
        // caller's message in progress does not survive a fetch.
        if (p.msgNo == 0 || findMessage(b, base, p.sector, p.msgNo) != p.msgNo) return {};
        return b.call.curMsg;
    }

    // Keeps the order of the slots and leaves out the empty ones. New entries go in at the end of
    // the list, so front() is the oldest live message and back() the newest.
    std::vector<MsgPointer> liveList(const RoomRecord& r) {
        std::vector<MsgPointer> out;
        // listSlots sets the bound, not the size of the array, because msgList can have more
        // entries than the room uses.
        for (size_t i = 0; i < listSlots(r); ++i)
            if (r.msgList[i].msgNo != 0) out.push_back(r.msgList[i]);
        return out;
    }
};

}  // namespace

TEST(FixTextCase, ShoutedTextAndTheWordsOfFixedCase) {
    struct Case {
        std::string in, out;
    };
    // The fourth text shows the count: 28 characters, so long enough to be judged, with 16
    // capitals against 4 small letters, and it is lowered. The fifth is longer still but has 5
    // capitals to 23 small ones, so it stays as typed.
    std::vector<Case> cases = {
        {"HELLO THERE, THIS IS A TEST.", "Hello there, this is a test."},
        {"i think ibm and dec-vax", "I think IBM and dec-vax"},
        {"SHORT SHOUT", "SHORT SHOUT"},                                    // 25 characters or fewer: left alone
        {"NO WAY. REALLY? YES! OK then", "No way. Really? Yes! Ok then"},  // more than 3 capitals to 4 small
        {"Mostly Normal Text With Capitals", "Mostly Normal Text With Capitals"},
        {"the bbs, vellmor.\ni said", "the BBS, Vellmor.\nI said"},  // after punctuation and a line end
        {"ibmx xibm bbs-x", "ibmx xibm bbs-x"},                      // inside words and joined by '-'
        {"", ""},
    };
    for (const Case& c : cases) {
        // The text is changed in place, so each case works on a copy and c.in is still there for
        // the failure message.
        std::string t = c.in;
        fixTextCase(t);
        EXPECT_EQ(t, c.out) << c.in;
    }
}

// Upload descriptions: sentence case whatever the case typed, then the words of fixed case.
TEST(ToSentenceCase, WhateverTheCaseTyped) {
    struct Case {
        std::string in, out;
    };
    // Two of these inputs mark the difference from fixTextCase: the quiet "Mostly Normal Text With
    // Capitals", which that function leaves alone, loses its inner capitals here, and a
    // five-letter text gets its first capital.
    std::vector<Case> cases = {
        {"An UPLOAD of games by ibm", "An upload of games by IBM"},
        {"short", "Short"},  // short and quiet texts too: no test of shouting
        {"Mostly Normal Text With Capitals", "Mostly normal text with capitals"},
        {"NEW. ALSO? yes! ok", "New. Also? Yes! Ok"},
        {"  3 new maps for vellmor bbs", "  3 New maps for Vellmor BBS"},  // the first letter, wherever it is
        {"the dec-vax port, i think", "The dec-vax port, I think"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string t = c.in;
        toSentenceCase(t);
        EXPECT_EQ(t, c.out) << c.in;
    }
}

TEST_F(StoringTest, ARoomListOf64SlotsDropsItsOldestEntry) {
    addRoom(3, "Small", 0, 64);
    loadRoom(b, 3);
    logIn(addUser("Ann"));
    // One post more than the list has slots. Message 1 is pushed out and every other entry moves
    // down one, so message n ends in slot n - 2: number 2 in slot 0 and number 65 in slot 63.
    for (int i = 1; i <= 65; ++i) ASSERT_TRUE(post("Message number " + std::to_string(i)));
    RoomRecord r = room(3);
    std::vector<MsgPointer> live = liveList(r);
    ASSERT_EQ(live.size(), 64u);
    EXPECT_EQ(live.front().msgNo, 2u) << "the first message fell out of the list";
    EXPECT_EQ(r.msgList[63].msgNo, 65u) << "the newest is in the last slot";
    // A pointer moves through the list as a whole, sector and number together, so the shifted
    // entry must still lead to its own text.
    EXPECT_EQ(fetch(MsgBase::Msg, live.front()).msgText, "Message number 2");
    EXPECT_EQ(b.roomtab[3].newestMsgNo, 65u);
    EXPECT_EQ(b.call.curUser.msgMark[0], 65u) << "mark 0 follows the caller's own posts";
}

TEST_F(StoringTest, MailReachesTheMailboxAndAFullOneGivesUpEntry63) {
    int ann = addUser("Ann"), bob = addUser("Bob");
    logIn(ann);
    loadRoom(b, MAIL);
    ASSERT_TRUE(post("Hello Bob", "Bob", addressee(bob)));
    // Bob is not the caller, so his mailbox is looked at in his stored record, read again after
    // each delivery; a copy taken earlier would not show the new mail.
    UserRecord r = user(bob);
    EXPECT_EQ(r.mailNo[0], 1u);
    EXPECT_EQ(fetch(MsgBase::Mail, mailboxEntry(r, 0)).msgText, "Hello Bob");
    EXPECT_EQ(fetch(MsgBase::Mail, mailboxEntry(r, 0)).recipient, "Bob");
    EXPECT_TRUE(b.call.curMsg.recipient.empty() || b.call.curMsg.recipient == "Bob");

    // Fill the box with 64 live pointers: the next direct mail overwrites entry 63.
    for (size_t i = 0; i < kMailboxSlots; ++i) {
        // All 64 entries point to message 1, which still exists. A purge therefore finds nothing
        // to drop, and the next delivery has to overwrite an entry instead of using a free one.
        r.mailNo[i] = 1;
        r.mailSector[i] = 0;
    }
    // The stored record must hold the full box before the next post. The purge that follows works
    // on the local copy and only confirms that no entry could be freed.
    writeUser(b, r, bob);
    EXPECT_FALSE(purgeMailbox(r, lowestMailNo(b)));
    ASSERT_TRUE(post("Second", "Bob", addressee(bob)));
    r = user(bob);
    // The second mail gets number 2. Entry 62 still holding 1 shows that only the last entry gave
    // way and nothing was shifted.
    EXPECT_EQ(r.mailNo[63], 2u);
    EXPECT_EQ(r.mailNo[62], 1u);
}

TEST(Mailbox, PurgeRemovesEveryExpiredEntryAlsoTwoInARow) {
    struct Case {
        std::vector<uint32_t> box;   // leading entries; the rest empty
        std::vector<uint32_t> kept;  // what is left, in order
        bool free;
    };
    // Numbers below 10 count as expired. In the first case 3 and 4 go and 15 moves from entry 3 to
    // entry 1, giving 12, 15 and then zeros. An expired 4 directly behind an expired 3 is the case
    // that a walk stepping on after each removal would miss.
    const uint32_t lowest = 10;
    // The result tells whether there is room, and the last entry does not count as room: with
    // entries 0 to 62 in use and 63 empty it is already false.
    std::vector<Case> cases = {
        {{12, 3, 4, 15}, {12, 15}, true},  // two expired entries in a row
        {{3, 4}, {}, true},
        {{12, 0, 3}, {12, 0, 3}, true},  // the walk ends at the first empty entry
        {std::vector<uint32_t>(63, 11), std::vector<uint32_t>(63, 11), false},  // 0..62 in use
        {std::vector<uint32_t>(64, 11), std::vector<uint32_t>(64, 11), false},
    };
    for (const Case& c : cases) {
        UserRecord r;
        for (size_t i = 0; i < c.box.size(); ++i) r.mailNo[i] = c.box[i];
        EXPECT_EQ(purgeMailbox(r, lowest), c.free);
        // Checks all 64 entries, not just the kept ones, so that a number left behind in the tail
        // after the others moved up is caught.
        for (size_t i = 0; i < kMailboxSlots; ++i)
            EXPECT_EQ(r.mailNo[i], i < c.kept.size() ? c.kept[i] : 0u) << "entry " << i << " of " << c.box.size();
    }
}

TEST_F(StoringTest, GroupMailReachesEveryMemberThatCanTakeIt) {
    int ann = addUser("Ann"), bob = addUser("Bob"), carl = addUser("Carl Jones"), dora = addUser("Dora");
    // Carla is there to make "carl" fit two names. The group file lists "carl" and then "jones" on
    // lines of their own: the first is refused, while the second fits only Carl Jones and gets him
    // the mail.
    addUser("Carla");
    {
        // The inner block closes the stream at its end, so the whole file is written out before
        // the group is looked up.
        std::ofstream g(kMailGroupFile);
        // The wanted group stands between two others that both list Dora, its header ends in a
        // carriage return and line feed, and its members stop at the next line beginning with '>'.
        // The header is found by its beginning, whatever the case: ">friends" and ">Friends of the
        // boa" both lead to it.
        g << ">Other\nDora\n>Friends of the board\r\nbob\nAnn\nnobody\ncarl\njones\nDora\n>Next\nDora\n";
    }
    UserRecord full = user(dora);
    full.mailNo.fill(1);
    writeUser(b, full, dora);
    logIn(ann);
    loadRoom(b, MAIL);
    ASSERT_TRUE(findMailGroup(b, ">friends").has_value());
    // The lambda collects what the caller is sent while the mail goes out. A failing ASSERT_TRUE
    // inside it leaves only the lambda; the checks below still run.
    std::string out = line.receivedDuring([&] { ASSERT_TRUE(post("To the group", ">Friends of the boa")); });
    EXPECT_EQ(user(bob).mailNo[0], 1u);
    EXPECT_EQ(user(carl).mailNo[0], 1u) << "a unique part of a name";
    EXPECT_EQ(user(ann).mailNo[0], 0u) << "the sender is skipped";
    EXPECT_EQ(user(dora).mailNo[63], 1u) << "a full mailbox is skipped";
    EXPECT_TRUE(contains(out, "No user called nobody.")) << out;
    EXPECT_TRUE(contains(out, "carl fits more than one name.")) << out;
    EXPECT_FALSE(b.call.mailGroupFile) << "the file is closed at the end of the group";
}

TEST(MailGroups, MalformedFilesGiveNoGarbageNames) {
    TempDir dir;
    ManualClock clock;
    Board b{clock};
    struct Case {
        std::string file, search;
        bool found;
        std::vector<std::string> members;
    };
    // Names are read in pieces of at most 19 characters. A line of exactly 19 leaves its line end
    // unread, which comes back as an empty name; the 26 letters split into 19 and 7. The text with
    // a NUL needs its length of 11 given, or the string would end at "bo".
    std::vector<Case> cases = {
        {"", ">x", false, {}},
        {"bob\nann\n", ">x", false, {}},                                                   // no header at all
        {">x\n", ">x", true, {}},                                                          // a group without members
        {">x\nabcdefghijklmnopqrs\nann", ">x", true, {"abcdefghijklmnopqrs", "", "ann"}},  // 19 and a line end
        {">x\nabcdefghijklmnopqrstuvwxyz\n", ">x", true, {"abcdefghijklmnopqrs", "tuvwxyz"}},
        {std::string(">x\nbo\0b\n\xff\xfe\n", 11), ">x", true, {"bo", "\xff\xfe"}},  // a NUL ends the name
        {">" + std::string(200, 'y') + "\nann\n", ">yyy", true, {}},  // an over-long header: its rest is read as lines
    };
    for (const Case& c : cases) {
        writeBytes(kMailGroupFile, std::vector<uint8_t>(c.file.begin(), c.file.end()));
        // Drops a handle still open from the case before, so that the search starts on the file
        // just written.
        b.call.mailGroupFile.close();
        std::optional<std::string> header = findMailGroup(b, c.search);
        EXPECT_EQ(header.has_value(), c.found) << c.file;
        if (!header) continue;
        EXPECT_LE(header->size(), 79u);
        std::vector<std::string> got;
        while (std::optional<std::string> m = nextGroupMember(b)) got.push_back(*m);
        // Only cases with a group found get this far, so the file has a second character. The long
        // header is left out of the comparison because the part of it beyond the header buffer
        // comes out as names; for that case only the length of each name is checked.
        if (c.file[1] != 'y') { EXPECT_EQ(got, c.members) << c.file; }
        for (const std::string& m : got) EXPECT_LE(m.size(), 19u);
    }
    // Both steps are needed: on a POSIX system a removed file can still be read through a handle
    // that is open.
    std::remove(kMailGroupFile);
    b.call.mailGroupFile.close();
    EXPECT_FALSE(findMailGroup(b, ">x").has_value()) << "no file, no group";
}

TEST_F(StoringTest, MailToTheSystemsNameReachesEveryone) {
    int ann = addUser("Ann", USER_SYSOP), bob = addUser("Bob"), carl = addUser("Carl");
    logIn(ann);
    loadRoom(b, MAIL);
    // No addressee is given; the recipient "Vellmor" is the system's own name, and that alone
    // sends the mail to each user but the sender. The caller sees a line for each mailbox reached.
    std::string out = line.receivedDuring([&] { ASSERT_TRUE(post("To all", "Vellmor")); });
    EXPECT_EQ(user(bob).mailNo[0], 1u);
    EXPECT_EQ(user(carl).mailNo[0], 1u);
    EXPECT_EQ(user(ann).mailNo[0], 0u);
    EXPECT_TRUE(contains(out, "Bob-sent")) << out;
}

TEST_F(StoringTest, NetMailIsSpooledAndMailTheSpoolCannotTakeIsKept) {
    ::mkdir("spool", 0700);
    int ann = addUser("Ann");
    logIn(ann);
    loadRoom(b, MAIL);
    MailAddressee none;
    // Only fills curMsg and stores nothing, so that the cases below can put the storing itself
    // inside the captures of the line and the console.
    auto mail = [&](const std::string& text, const std::string& dest) {
        b.call.curMsg = MessageRecord{};
        b.call.curMsg.author = "Ann";
        b.call.curMsg.msgText = text;
        b.call.curMsg.recipient = "Joe";
        b.call.curMsg.netDest = dest;
    };
    // The closing slash belongs to the setting, and the spool file is named after the node's slot:
    // slot 2 gives spool/2.ml.
    b.netBlock.netSpoolDir = "spool/";
    addNode(2, "Eastside", "US 100 0002");
    mail("Over the wire", "Eastside");
    ASSERT_TRUE(storeMessage(b, none));
    std::vector<uint8_t> spool = readBytes("spool/2.ml");
    // The spool file holds pointers, not texts. One mail adds one encoded MsgPointer, and the
    // message itself is read from the mail base through it.
    ASSERT_EQ(spool.size(), MsgPointer::kSize);
    MsgPointer p = MsgPointer::decode(spool);
    EXPECT_EQ(fetch(MsgBase::Mail, p).netDest, "Eastside");
    EXPECT_EQ(fetch(MsgBase::Mail, p).msgText, "Over the wire");
    // The waiting mark has to be in both places: the node table in memory and the node's record on
    // disk.
    EXPECT_TRUE(b.nettab[2].nodeFlags & NODE_MAIL_WAITING);
    EXPECT_TRUE(nodeRecord(2).nodeFlags & NODE_MAIL_WAITING);

    // Between typing and storing the system goes away, or its spool file cannot take the mail. The mail
    // stays: in Ann's own mailbox, the caller told; the console and the call log say so; nothing is
    // spooled or flagged.
    struct Case {
        const char* what;
        std::function<void()> before;
        std::string dest, shows;
    };
    // The first two cases fail because the name is not found. "Northside" is part of "Northside
    // Two", but a partial match must not do, or the mail would go to a system the caller did not
    // name. The last two find the node and fail at its spool file.
    std::vector<Case> cases = {
        {"the node killed",
         [&] {
             addNode(3, "Westside", "US 100 0003");
             b.nodeBuf = NodeRecord{};
             saveNode(b, 3);
         },
         "Westside", "No system called Westside is known here."},
        {"renamed, a part of its old name left", [&] { addNode(3, "Northside Two", "US 100 0003"); }, "Northside",
         "No system called Northside is known here."},
        {"no spool directory",
         [&] {
             addNode(3, "Southside", "US 100 0003");
             b.netBlock.netSpoolDir = "gone/";
         },
         "Southside", "not sent"},
        {"a full disk",
         [&] {
             addNode(3, "Southside", "US 100 0003");
             ::unlink("spool/3.ml");
             // On Linux /dev/full can be opened but refuses every write as if the disk were full.
             // The failure therefore comes when the pointer is written, later than in the case
             // without a directory.
             ASSERT_EQ(::symlink("/dev/full", "spool/3.ml"), 0);
         },
         "Southside", "not sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, and before c.before(), because one case points the spool to a
        // directory that does not exist.
        b.netBlock.netSpoolDir = "spool/";
        c.before();
        mail(c.what, c.dest);
        testing::internal::CaptureStderr();  // the operator's messages: no console here
        std::string out = line.receivedDuring([&] { ASSERT_TRUE(storeMessage(b, none)); });
        std::string console = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(contains(out, c.shows)) << out;
        EXPECT_TRUE(contains(out, "it is kept in your own mailbox")) << out;
        EXPECT_TRUE(contains(console, "not spooled")) << console;
        // The mail just stored has the highest number in the mail base. Its entry is searched for
        // by that number; if none has it, `kept` stays empty, fetch returns an empty record and
        // the text check fails.
        const uint32_t newest = header(MsgBase::Mail).highestMsgNo;
        MsgPointer kept;
        for (size_t i = 0; i < kMailboxSlots; ++i)
            if (mailboxEntry(user(ann), i).msgNo == newest) kept = mailboxEntry(user(ann), i);
        EXPECT_EQ(fetch(MsgBase::Mail, kept).msgText, c.what) << "kept in Ann's mailbox";
        EXPECT_FALSE(b.nettab[3].nodeFlags & NODE_MAIL_WAITING) << "no flag for mail not spooled";
        struct stat st;
        // lstat looks at the link itself, so the link to /dev/full is not taken for a spool file.
        // A regular file may have been created, but nothing may be in it.
        if (::lstat("spool/3.ml", &st) == 0 && S_ISREG(st.st_mode)) { EXPECT_EQ(st.st_size, 0); }
        std::vector<uint8_t> log = readBytes("calllog.sys");
        // The log begins with a 16-bit number, low byte first, that says where the next record
        // goes. The newest record is the one before it: with 5 there, it is the record at index 4
        // behind the header.
        const uint16_t next = static_cast<uint16_t>(log[0] | log[1] << 8);
        const size_t at = kCallLogHeaderSize + CallLogRecord::kSize * (next - 1u);
        EXPECT_EQ(log[at], 23) << "a record of the mail not sent";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&log[at + 8])), kUnspooledMailLog);
        // Empties slot 3 again, so that a name from this case cannot be found in the next.
        b.nodeBuf = NodeRecord{};
        saveNode(b, 3);
        ::unlink("spool/3.ml");
    }
    EXPECT_EQ(readBytes("spool/2.ml").size(), MsgPointer::kSize) << "nothing more for Eastside";
}

TEST_F(StoringTest, ANoticeWithNobodyLoggedInHasNoAuthorAndLeavesTheRoomAsItWas) {
    addRoom(3, "Chat");
    loadRoom(b, 3);
    b.call.curMsg.msgText = "typed so far";
    // Nobody has logged in yet, and the notice goes to a room other than the current one. The
    // current room, its buffer and the half-typed message must all be put back afterwards.
    postNoticeInRoom(b, LOBBY, "New user Ann");
    EXPECT_EQ(b.call.curRoomNo, 3);
    EXPECT_EQ(b.call.roombuf.name, "Chat");
    EXPECT_EQ(b.call.curMsg.msgText, "typed so far") << "the caller's message in progress is kept";
    RoomRecord lobby = room(LOBBY);
    std::vector<MsgPointer> live = liveList(lobby);
    ASSERT_EQ(live.size(), 1u);
    // The stored bytes carry no author field.
    std::vector<uint8_t> ring = readBytes("vlmrmsg.sys");
    // The notice is the first message on this board, so it starts where the ring starts. The raw
    // bytes are needed because fetch shows an absent author and an empty one alike.
    std::string text(ring.begin() + kRingStart, ring.begin() + kRingStart + 128);
    EXPECT_TRUE(contains(text, std::string("RLobby\0M", 8))) << "room field, then straight to the text";
    EXPECT_EQ(fetch(MsgBase::Msg, live[0]).author, "");
    EXPECT_EQ(fetch(MsgBase::Msg, live[0]).msgText, "New user Ann");

    // With a caller logged in the notice is signed with the system's name; by room name as well.
    logIn(addUser("Bob"));
    // Here the room is given by name, and "lobby" finds "Lobby". The unknown name further down
    // stores nothing in the Lobby and raises no error.
    postNoticeInRoom(b, "lobby", "Second notice");
    live = liveList(room(LOBBY));
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(fetch(MsgBase::Msg, live[1]).author, "Vellmor");
    postNoticeInRoom(b, "No such room", "nowhere");
    EXPECT_EQ(liveList(room(LOBBY)).size(), 2u);
}

TEST_F(StoringTest, ANoticeAboutAMessageIsFollowedByIt) {
    logIn(addUser("Ann", USER_AIDE));
    ASSERT_TRUE(post("The subject"));
    RoomRecord lobby = room(LOBBY);
    // The newest post is in the last slot of the list, so this is the message just stored.
    MsgPointer subject = lobby.msgList[listSlots(lobby) - 1];
    postNotice(b, "Following message from Ann deleted by Ann:", subject);
    RoomRecord aide = room(AIDE);
    std::vector<MsgPointer> live = liveList(aide);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(fetch(MsgBase::Msg, live[0]).msgText, "Following message from Ann deleted by Ann:");
    // The subject is not copied. The Aide room's list gets the same pointer that the Lobby's has,
    // right behind the notice's own.
    EXPECT_EQ(live[1], subject);
    EXPECT_EQ(b.noticeSubject, subject);
    EXPECT_EQ(b.call.curRoomNo, LOBBY);
}

TEST_F(StoringTest, APostInARoomWithAJournalIsAppendedToIt) {
    addRoom(3, "Diary");
    RoomRecord r = room(3);
    r.archiveName = "diary";
    writeRoom(b, 3, r);
    // Loaded after the record is written, so that the room buffer the post works with has the
    // journal's name. The name is stored without its ending; the file is diary.ark.
    loadRoom(b, 3);
    logIn(addUser("Ann"));
    ASSERT_TRUE(post("First entry\n with a second paragraph"));
    ASSERT_TRUE(post("Second entry"));
    std::string journal = readText("diary.ark");
    EXPECT_TRUE(contains(journal, "14-Mar-26 12:00 from Ann")) << journal;
    EXPECT_TRUE(contains(journal, "First entry")) << journal;
    EXPECT_LT(journal.find("First entry"), journal.find("Second entry"));
    EXPECT_TRUE(contains(journal, "First entry\n with a second paragraph\n")) << journal;
    EXPECT_EQ(journal.find('\r'), std::string::npos) << "one line end throughout, the text's own: " << journal;

    // A journal that cannot be opened (a directory holds its name): stored and listed all the same.
    r = room(3);
    // A directory of that name makes the opening fail for every user, root included, which taking
    // away file permissions would not do.
    r.archiveName = "locked";
    writeRoom(b, 3, r);
    loadRoom(b, 3);
    ::mkdir("locked.ark", 0755);
    ASSERT_TRUE(post("Third entry"));
    EXPECT_EQ(fetch(MsgBase::Msg, liveList(room(3)).back()).msgText, "Third entry");
}

}  // namespace vlmr
