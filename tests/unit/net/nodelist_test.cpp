// The node list with its status column, and one node's settings as the node editor shows them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/dates.h"
#include "net/nodedisplay.h"
#include "tests/unit/net/netboard.h"

namespace vlmr {

namespace {

// Fills the node table, captures what listNodes, showNode and showSharedRooms send to the caller's
// line, and compares it with the expected text. Node records are changed through the one shared
// buffer b.nodeBuf, with loadNode and saveNode around each change. That buffer matters to the
// results: showNode prints what it holds, saved or not, while showSharedRooms goes by the saved
// record of the slot it is given.
const std::string kNoDate = "?\?-?\?\?-?\?";  // formatDate(0), written so that it is no trigraph

struct NodeListTest : ::testing::Test, NetBoard {
    void SetUp() override {
        logIn(addUser("Ann"));
        b.call.curUser.screenWidth = 160;  // a settings line in one piece
    }
    // Adds flags to those addNode wrote and does not clear any. It leaves the changed slot in
    // b.nodeBuf, and a lastCallDay of 0 is listed as the date made of question marks.
    void set(int slot, uint16_t flags, uint16_t lastCallDay = 0) {
        loadNode(b, slot);
        b.nodeBuf.nodeFlags |= flags;
        b.nodeBuf.lastCallDay = lastCallDay;
        saveNode(b, slot);
    }
};

}  // namespace

TEST_F(NodeListTest, TheStatusTellsTheStrongestReasonFirst) {
    b.netBlock.netFlags = NET_ON;
    std::string out = line.receivedDuring([&] { listNodes(b, "", true); });
    EXPECT_TRUE(contains(out, text(100))) << "no nodes: text 100 and no header";
    EXPECT_FALSE(contains(out, "Systems"));

    // The qualification is needed because the new variable already hides the function of the same
    // name in its own initializer.
    const uint16_t today = vlmr::today(clock);
    // The first nodes also carry flags for the weaker reasons: this one is set to never call and
    // has mail waiting as well, yet only DISABLED may show.
    addNode(0, "Disabled", "US 100 0001");
    set(0, NODE_DISABLED | NODE_NEVER_CALL | NODE_MAIL_WAITING);
    addNode(1, "Nevercall", "US 100 0002");
    set(1, NODE_NEVER_CALL | NODE_MAIL_WAITING);
    // A one-a-day node already called today is held back, so its waiting mail shows as "need to
    // call" and not "will call". The next node has mail and no such limit.
    addNode(2, "Heldback", "US 100 0003");
    set(2, NODE_ONE_A_DAY | NODE_MAIL_WAITING, today);
    addNode(3, "Mailfor", "US 100 0004");
    set(3, NODE_MAIL_WAITING, packDate(126, 3, 1));
    addNode(4, "Idle", "US 100 0005");
    addNode(5, "Killed", "US 100 0006");
    // Saving an empty record over slot 5 removes the node, and the list has to step over the slot.
    b.nodeBuf = NodeRecord{};
    saveNode(b, 5);
    out = line.receivedDuring([&] { listNodes(b, "", true); });
    EXPECT_TRUE(contains(out, "Systems\r\n")) << out;
    // The date column is nine wide and set to the right: the question marks fill it exactly,
    // 1-Mar-26 gets a blank in front, and today's date is padded because its day may have one
    // digit or two.
    const std::vector<std::string> lines = {
        "Disabled             US 100 0001          DISABLED     " + kNoDate + " 2400\r\n",
        "Nevercall            US 100 0002          never call   " + kNoDate + " 2400\r\n",
        "Heldback             US 100 0003          need to call " + fmt::format("{:>9}", formatDate(today)) +
            " 2400\r\n",
        "Mailfor              US 100 0004          will call     1-Mar-26 2400\r\n",
        "Idle                 US 100 0005                       " + kNoDate + " 2400\r\n",
    };
    // Each search starts where the last line was found, so the lines must also come in slot order.
    // After a miss the position stays put and the remaining lines are still checked.
    size_t at = 0;
    for (const std::string& l : lines) {
        size_t found = out.find(l, at);
        EXPECT_NE(found, std::string::npos) << l << "\n" << out;
        if (found != std::string::npos) at = found;
    }
    EXPECT_FALSE(contains(out, "Killed"));
    // Of the listed names only Mailfor holds "ai". With false as the last argument the names come
    // alone, without the status columns.
    out = line.receivedDuring([&] { listNodes(b, "ai", false); });
    EXPECT_TRUE(contains(out, "Matching Systems:\r\nMailfor\r\n")) << out;
    out = line.receivedDuring([&] { listNodes(b, "zz", false); });
    EXPECT_TRUE(contains(out, text(100))) << out;
}

TEST_F(NodeListTest, ANodesSettingsLineByLine) {
    addNode(0, "Farside", "US 100 0001");
    // showNode takes no slot and prints the record in b.nodeBuf, so the slot must be loaded first.
    // The changes made further down show up without being saved.
    loadNode(b, 0);
    std::string out = line.receivedDuring([&] { showNode(b); });
    EXPECT_TRUE(contains(out, "Node: Farside, Id: US 100 0001, Type: VOROZU\r\n")) << out;
    // The access line is left out altogether while the access string is empty.
    EXPECT_FALSE(contains(out, "Access:"));
    EXPECT_TRUE(contains(out, "A non-local system, max baud is 2400, Role Reversal enabled")) << out;
    EXPECT_TRUE(contains(out, "There is no outgoing mail, and there are no file requests outstanding")) << out;
    // NODE_MAIL_WAITING is not among these flags, so the routed-mail flag alone has to bring up
    // "There is outgoing mail".
    b.nodeBuf.nodeFlags |= NODE_LOCAL | NODE_NEVER_CALL | NODE_CALL_EVERY_SESSION | NODE_ONE_A_DAY |
                           NODE_NO_ROLE_REVERSAL | NODE_DISABLED | NODE_ROUTED_MAIL_WAITING | NODE_SENDS_WAITING;
    b.nodeBuf.nodeType = 1;
    b.nodeBuf.accessString = "ATDT5551234";
    // Set only so that the search at the end has a password it would find if one were printed.
    b.nodeBuf.ourPassword = "ours-secret";
    out = line.receivedDuring([&] { showNode(b); });
    EXPECT_TRUE(contains(out, "Node: Farside, Id: US 100 0001, Type: KESTRL, DISABLED")) << out;
    EXPECT_TRUE(contains(out, "Access: ATDT5551234")) << out;
    EXPECT_TRUE(contains(out,
                         "A local, we never call system, we call each session, one-a-day, max baud is 2400, "
                         "Role Reversal disabled"))
        << out;
    EXPECT_TRUE(contains(out, "There is outgoing mail, and there are file requests outstanding")) << out;
    EXPECT_FALSE(contains(out, "ours-secret")) << "a password is never shown";
}

TEST_F(NodeListTest, TheRoomsANodeSharesAsTheTableHoldsThem) {
    addRoom(3, "Garden", ROOM_NETWORK);
    addRoom(4, "Backbones", ROOM_NETWORK);
    addRoom(5, "Renamed", ROOM_NETWORK);
    b.roomtab[3].lastNetMsgNo = 40;
    // Role 2 is shown as Backbone; Garden, whose role is left as addRoom made it, is shown as a
    // Peon.
    b.roomtab[4].netRole = 2;
    b.roomtab[4].lastNetMsgNo = 90;
    addNode(0, "Farside", "US 100 0001");
    loadNode(b, 0);
    // An item holds the last message sent, the room's id and the room's slot. The items are put at
    // 1, 4 and 6 with gaps between them, so the listing may not stop at the first empty one.
    b.nodeBuf.sharedRooms[1] = SharedRoomItem{12, b.roomtab[3].roomId, 3, 0};
    b.nodeBuf.sharedRooms[4] = SharedRoomItem{88, b.roomtab[4].roomId, 4, 0};
    b.nodeBuf.sharedRooms[6] = SharedRoomItem{5, static_cast<uint16_t>(b.roomtab[5].roomId + 1), 5, 0};  // stale
    saveNode(b, 0);
    b.nodeBuf.sharedRooms[7] = SharedRoomItem{1, b.roomtab[5].roomId, 5, 0};  // not saved: not shown
    // The unsaved item carries the right id for Renamed, so if the listing read b.nodeBuf as it
    // stands, the room would appear and the last check would fail.
    std::string out = line.receivedDuring([&] { showSharedRooms(b, 0); });
    EXPECT_TRUE(contains(out, "Garden                We are a Peon (last sent=12, highest=40)\r\n")) << out;
    EXPECT_TRUE(contains(out, "Backbones             We are a Backbone (last sent=88, highest=90)\r\n")) << out;
    EXPECT_FALSE(contains(out, "Renamed")) << "an item whose room slot holds another room is not listed";
}

}  // namespace vlmr
