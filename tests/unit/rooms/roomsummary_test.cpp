// The room summary aides see and the notices carry, and taking a room out of the board together with
// the network systems' shares of it, on a board made by the configuration tool.
#include <gtest/gtest.h>

#include "formats/noderecord.h"
#include "netdata/nodetable.h"
#include "rooms/deleteroom.h"
#include "rooms/floors.h"
#include "rooms/roomshares.h"
#include "rooms/roomsummary.h"
#include "tests/support/messageboard.h"

namespace vlmr {

namespace {

// Builds network nodes on a test board, then checks the summary text and how sharing a room and
// deleting one change those nodes. addNode stores the same node twice, as a record in the node
// file and as an entry in b.nettab, because the board code must keep both in step; nodeInFile
// reads the file's copy back for comparison. Both reading and saving a node go through the single
// buffer b.nodeBuf, so each load replaces what was there.
struct RoomSummaryTest : ::testing::Test, MessageBoard {
    void SetUp() override { loadFloors(b); }  // floor 0 is "Main Floor" on a new board

    // A node in slot `slot` of the node file and nettab, sharing the rooms `ids`.
    void addNode(size_t slot, const std::string& name, bool inUse, std::vector<uint16_t> ids) {
        NodeRecord n;
        n.nodeName = name;
        n.nodeId = "US 555 " + name;
        n.nodeFlags = inUse ? NODE_IN_USE : 0;
        // Items 0 and 1 stay free, so a test can see which free item is taken first. The loop does
        // not check the array's end: at most kSharedRooms - 2 ids fit. The third value is 3 for
        // any room, even one in slot 4.
        for (size_t i = 0; i < ids.size(); ++i) n.sharedRooms[i + 2] = SharedRoomItem{7, ids[i], 3, 0};
        // Only ever grows the table, so nodes can be added in any order.
        if (b.nettab.size() <= slot) b.nettab.resize(slot + 1);
        // A failed ASSERT leaves only this helper, before the nettab entry is set; the test itself
        // runs on.
        ASSERT_TRUE(b.netFile.seek(static_cast<int64_t>(slot * NodeRecord::kSize)));
        ASSERT_TRUE(b.netFile.write(n.encode()));
        ASSERT_TRUE(b.netFile.flush());
        b.nettab[slot] = n.tableEntry();
    }

    NodeRecord nodeInFile(int slot) {
        loadNode(b, slot);
        return b.nodeBuf;
    }
};

}  // namespace

TEST_F(RoomSummaryTest, SaysWhatKindOfRoomItIsAndWhatItHolds) {
    int bob = addUser("Bob", USER_ROOMAIDE);
    int carl = addUser("Carl");  // listed, but without the room-aide privilege
    addNode(0, "East", true, {0});
    addNode(1, "West", false, {0});  // a node not in use is not named

    struct Case {
        const char* what;
        std::function<void(RoomRecord&)> set;
        std::string summary;
    };
    // Cases that assign flags outright drop those addRoom gave; the expected text is then
    // "private" with a password and "exclusive" without one. Cases using |= stay public. The
    // missing blank before "floor" in the non-public texts is part of what is compared.
    std::vector<Case> cases = {
        {"public", [](RoomRecord&) {}, "Garden a public room, floor: Main Floor, max # msgs: 64"},
        {"private with its flags and files",
         [](RoomRecord& r) {
             r.flags = ROOM_INUSE | ROOM_UNFORGETTABLE | ROOM_READONLY | ROOM_ANON | ROOM_PERM | ROOM_UNLOGGEDDL;
             r.password = "$hashedhashedhashe";
             r.msgSlots = 100;
             r.archiveName = "news";
             r.infoName = "den";
         },
         "Garden a private room,floor: Main Floor, max # msgs: 100, unforgettable, nonwriteable, anon messages, perm, "
         "unlogged can download, archive in news.ark, info file den.inf"},
        {"exclusive directory room, uploads only",
         [](RoomRecord& r) {
             r.flags = ROOM_INUSE | ROOM_DIRECTORY | ROOM_UPLOAD;
             r.dirPath = "/srv/up/";
             r.extDirName = "ups";
         },
         "Garden an exclusive room,floor: Main Floor, max # msgs: 64, dir /srv/up/, ext dir ups.dir, invisible dir, "
         "with upload"},
        {"directory room with both and with neither",
         [](RoomRecord& r) { r.flags |= ROOM_DIRECTORY | ROOM_VISIBLEDIR | ROOM_UPLOAD | ROOM_DOWNLOAD; },
         "Garden a public room, floor: Main Floor, max # msgs: 64, dir , with upload/download"},
        {"directory room with neither", [](RoomRecord& r) { r.flags |= ROOM_DIRECTORY | ROOM_VISIBLEDIR; },
         "Garden a public room, floor: Main Floor, max # msgs: 64, dir , without up/downloading?"},
        {"for some callers only", [](RoomRecord& r) { r.flags |= ROOM_LOGGEDONLY | ROOM_REGONLY; },
         "Garden a public room, floor: Main Floor, max # msgs: 64, logged in only, registered only"},
        {"room aides who still are",
         [&](RoomRecord& r) {
             // Carl comes first in the list but is not expected in the text, so one aide without
             // the privilege must not end the search before Bob.
             r.roomAides = {static_cast<uint16_t>(carl), static_cast<uint16_t>(bob), kNoRoomAide};
         },
         "Garden a public room, floor: Main Floor, max # msgs: 64, Room Aides: Bob"},
        {"shared with the systems in use", [&](RoomRecord& r) { r.flags |= ROOM_NETWORK | ROOM_ALLNET; },
         "Garden a public room, floor: Main Floor, max # msgs: 64, Shared, systems: East, All msgs net"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The room is made anew for each case, and the case changes only the copy r, so no flags
        // carry over.
        addRoom(3, "Garden");
        RoomRecord r = room(3);
        c.set(r);
        // The nodes name the room by its id.
        for (size_t n = 0; n < 2; ++n) b.nettab[n].sharedRooms[2].roomId = r.roomId;
        // Both nodes hold the room's id in every case, yet systems are expected only where
        // ROOM_NETWORK is set.
        EXPECT_EQ(roomSummary(b, r), c.summary);
    }
}

TEST_F(RoomSummaryTest, ADeletedRoomIsFreeAndNoSystemSharesItAnyLonger) {
    addRoom(3, "Garden", ROOM_NETWORK);
    addRoom(4, "Chat", ROOM_NETWORK);
    // The ids are taken now because deleting room 3 zeroes its roomtab entry.
    const uint16_t garden = b.roomtab[3].roomId, chat = b.roomtab[4].roomId;
    addNode(0, "East", true, {garden, chat});
    addNode(1, "South", true, {chat});
    // The same room twice: clearing must not stop at the first matching item.
    addNode(2, "North", true, {garden, garden});

    deleteRoom(b, 3);
    RoomRecord none;
    EXPECT_EQ(room(3).encode(), none.encode()) << "an all-zero record";
    EXPECT_TRUE(b.roomtab[3].sameFields(RoomTabEntry{})) << "an all-zero roomtab entry";
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        NodeRecord rec = nodeInFile(n);
        EXPECT_FALSE(nodeSharesRoom(rec.tableEntry(), garden)) << "cleared in the node file";
        EXPECT_FALSE(nodeSharesRoom(b.nettab[n], garden)) << "and in nettab";
        // Nodes 0 and 1 were given the chat room and node 2 never was, hence n != 2.
        EXPECT_EQ(nodeSharesRoom(b.nettab[n], chat), n != 2) << "the other room's shares stay";
    }
    // addNode put garden in item 2 and chat in item 3; chat is still in item 3, so clearing an
    // item does not move later ones up.
    EXPECT_EQ(nodeInFile(0).sharedRooms[3], (SharedRoomItem{7, chat, 3, 0})) << "items kept as they were";
    EXPECT_EQ(nodeInFile(2).sharedRooms[2], SharedRoomItem{});
}

TEST_F(RoomSummaryTest, SharingTakesTheRoomsOwnItemOrAFreeOneAndRefusesAFullNode) {
    addRoom(3, "Garden", ROOM_NETWORK);
    RoomRecord r = room(3);
    r.lastNetMsgNo = 42;
    std::vector<uint16_t> full(NetTabEntry::kSharedRooms - 2, 900);  // items 2.. taken by other rooms
    addNode(0, "East", true, {});
    addNode(1, "Full", true, full);
    NodeRecord fullNode = nodeInFile(1);
    // addNode left these two items free; filling them leaves the node without a free one. The
    // record must be in b.nodeBuf before saveNode writes it.
    fullNode.sharedRooms[0] = fullNode.sharedRooms[1] = SharedRoomItem{1, 901, 5, 0};
    b.nodeBuf = fullNode;
    saveNode(b, 1);

    ASSERT_TRUE(shareRoomWith(b, 0, r, 3));
    EXPECT_EQ(nodeInFile(0).sharedRooms[0], (SharedRoomItem{42, r.roomId, 3, 0})) << "the first free item";
    r.lastNetMsgNo = 50;
    // The room already has item 0, so that item's lastSent goes from 42 to 50 and item 1 stays
    // empty.
    ASSERT_TRUE(shareRoomWith(b, 0, r, 3));
    EXPECT_EQ(nodeInFile(0).sharedRooms[0].lastSent, 50u) << "shared again: the same item, reset";
    EXPECT_EQ(nodeInFile(0).sharedRooms[1], SharedRoomItem{});

    // The whole encoded record is kept, so a change to any stored field would show.
    std::array<uint8_t, NodeRecord::kSize> before = nodeInFile(1).encode();
    EXPECT_FALSE(shareRoomWith(b, 1, r, 3));
    EXPECT_EQ(nodeInFile(1).encode(), before) << "a full node is not changed";

    unshareRoomWith(b, 0, r.roomId);
    EXPECT_FALSE(nodeSharesRoom(b.nettab[0], r.roomId));
}

}  // namespace vlmr
