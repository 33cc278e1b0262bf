// The node table's lookups, the need-a-call test, saving and loading node records, and the check of
// the node file against nettab at start-up.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "core/dates.h"
#include "core/exit.h"
#include "tests/unit/netdata/nodefixture.h"

namespace vlmr {

namespace {

// Runs the node table's functions on a board that has its own fresh directory and node file for
// each test. The functions share b.nettab (the table in memory), b.nodeBuf (the one record being
// worked on), b.curNodeSlot and the node file. Both add and kill go through saveNode, which writes
// nodeBuf to the file and brings the table entry in line, so lookups can be checked against the
// table and saves against the bytes on disk. The call test and the full-table check set table
// entries directly instead.
struct NodeTableTest : ::testing::Test, NodeBoard {};

}  // namespace

TEST_F(NodeTableTest, ANamePartSelectsOneNodeTheExactNameWinsTwoPartsSelectNothing) {
    struct Case {
        const char* typed;
        const char* found;  // nullptr: no node
    };
    // "alpha" is part of all three names and still finds Alpha, because the exact name wins.
    // "alph" is part of all three and exact for none, so it finds nothing, while "bet" is part of
    // Alphabet alone.
    const std::vector<Case> cases = {
        {"alpha", "Alpha"},       {"ALPHA", "Alpha"},          {"alph", nullptr},
        {"bet", "Alphabet"},      {"numeric", "Alphanumeric"}, {"alphab", "Alphabet"},
        {"Alphabet", "Alphabet"}, {"zeta", nullptr},           {"ph", nullptr},
        {"gone", nullptr},
    };
    // The exact name stands first, last and in the middle, so a search that stopped at the first
    // partial match would fail in one of the orders.
    const std::vector<std::vector<const char*>> orders = {{"Alpha", "Alphabet", "Alphanumeric"},
                                                          {"Alphanumeric", "Alphabet", "Alpha"},
                                                          {"Alphabet", "Alpha", "Alphanumeric"}};
    for (const auto& order : orders) {
        b.nettab.clear();
        // The killed node leaves slot 0 free, and the first name of the order then takes it over.
        kill(add("Gone", "US 000 0000"));  // a free slot's old name is never found
        for (const char* name : order) add(name, std::string("US 100 ") + name);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(order[0]) + " first, typed " + c.typed);
            std::optional<int> slot = findNodeByName(b, c.typed);
            if (!c.found) {
                EXPECT_FALSE(slot);
                continue;
            }
            ASSERT_TRUE(slot);
            // Compared by name, since the slot of a node changes with the order.
            EXPECT_EQ(b.nettab[static_cast<size_t>(*slot)].name, c.found);
        }
    }
    b.nettab.clear();
    add("Solo", "US 100 0001");
    EXPECT_EQ(findNodeByName(b, ""), std::optional<int>(0)) << "an empty name is part of every name: the only node";
}

TEST_F(NodeTableTest, NodeIdsMatchWhateverTheirBlanksPunctuationAndCase) {
    const int us = add("Farside", "US 123 4567");
    // Swapping the first character with the ninth keeps the hash: a second node under the same hash.
    const int twin = add("Twin", "7S123456U");
    // Without equal hashes the twin would prove nothing: the lookup has to go on and compare the
    // IDs themselves once the hash has matched.
    ASSERT_EQ(b.nettab[us].idHash, b.nettab[twin].idHash);
    add("Other", "CA 123 4567");
    struct Case {
        const char* id;
        std::optional<int> slot;
    };
    const std::vector<Case> cases = {
        {"US 123 4567", us}, {"us1234567", us}, {"u.s-123 45 67!", us}, {"US1234567", us}, {"7s 123 456 u", twin},
        {"US 123 4568", {}}, {"", {}},          {"US 123 456", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A slot that is neither a result nor -1, so both a hit and a miss have to set
        // curNodeSlot.
        b.curNodeSlot = 99;
        EXPECT_EQ(findNodeById(b, c.id), c.slot);
        EXPECT_EQ(b.curNodeSlot, c.slot.value_or(-1));
        if (c.slot) { EXPECT_EQ(b.nodeBuf.nodeName, b.nettab[*c.slot].name) << "the node is in nodeBuf"; }
    }
    EXPECT_EQ(idHashOf(alnumOnly("US 123 4567")), idHashOf(alnumOnly("us1234567")));
    // Hash 0 is left to the empty ID alone.
    EXPECT_EQ(idHashOf(""), 0);
    // B is 42h, A shifted once is 82h and 0 shifted twice is C0h; 42h ^ 82h is C0h, and C0h ^ C0h
    // is 0, which is turned into 1.
    EXPECT_EQ(idHashOf("BA0"), 1) << "B ^ A<<1 ^ 0<<2 is 0: a text that is not empty never hashes to 0";
    EXPECT_EQ(idHashOf("ba0"), 1);
    kill(us);
    EXPECT_EQ(findNodeById(b, "US 123 4567"), std::nullopt) << "a killed node's id is gone";
}

TEST_F(NodeTableTest, WhoNeedsACallByKindWaitingWorkAndTheOnceADayRule) {
    const uint16_t today = vlmr::today(clock);
    b.roomtab[3].roomId = 40;
    b.roomtab[3].lastNetMsgNo = 500;
    b.roomtab[4].roomId = 41;  // room slot 4 now holds another room than the item names
    b.roomtab[4].lastNetMsgNo = 900;
    struct Case {
        const char* what;
        uint16_t flags;
        uint16_t lastCallDay;
        SharedRoomItem room;
        std::vector<int> yes;  // the kinds that say yes; all others (-6..6) say no
    };
    // Kinds 2 and 5 take local nodes only, 1 and 4 long-distance ones only, and 3, 6 and 0 take
    // both. A negative kind picks the same nodes as its positive one but passes over the
    // once-a-day rule, which is why a one-a-day node called today still says yes to -2, -3, -5 and
    // -6.
    const std::vector<int> local = {2, 3, 5, 6, -2, -3, -5, -6, 0};
    const std::vector<int> far = {1, 3, 4, 6, -1, -3, -4, -6, 0};
    constexpr uint16_t U = NODE_IN_USE, L = NODE_IN_USE | NODE_LOCAL;
    // In a shared-room item the first number is compared with the room's lastNetMsgNo, the second
    // is the room's ID and the third its slot. With lastNetMsgNo at 500, 499 means a message is
    // waiting and 500 means none. An ID of 0 marks a free item, and slot 200 lies past the 8 rooms
    // of the fixture, so it must be ignored rather than read.
    const std::vector<Case> cases = {
        {"nothing to do", L, 0, {}, {}},
        {"local mail waiting", L | NODE_MAIL_WAITING, 0, {}, local},
        {"long-distance requests", U | NODE_REQUESTS_WAITING, 0, {}, far},
        {"sends waiting", L | NODE_SENDS_WAITING, 0, {}, local},
        {"routed mail waiting", U | NODE_ROUTED_MAIL_WAITING, 0, {}, far},
        {"every session", L | NODE_CALL_EVERY_SESSION, 0, {}, local},
        {"never call is no part of the test", L | NODE_NEVER_CALL | NODE_MAIL_WAITING, 0, {}, local},
        {"disabled", L | NODE_DISABLED | NODE_MAIL_WAITING | NODE_CALL_EVERY_SESSION, 0, {}, {}},
        {"one a day, called today", L | NODE_ONE_A_DAY | NODE_MAIL_WAITING, today, {}, {-2, -3, -5, -6}},
        {"one a day, called yesterday",
         L | NODE_ONE_A_DAY | NODE_MAIL_WAITING,
         static_cast<uint16_t>(today - 1),
         {},
         local},
        {"called today, not one a day", L | NODE_MAIL_WAITING, today, {}, local},
        {"a shared room with newer messages", L, 0, {499, 40, 3, 0}, local},
        {"a shared room, all sent", L, 0, {500, 40, 3, 0}, {}},
        {"a room slot that holds another room now", L, 0, {1, 40, 4, 0}, {}},
        {"a free shared-room item", L, 0, {1, 0, 3, 0}, {}},
        {"a room slot beyond the table", L, 0, {1, 40, 200, 0}, {}},
        {"not in use", NODE_LOCAL | NODE_MAIL_WAITING, 0, {}, {}},
    };
    // No record is saved here, so the answers have to come from the tables in memory.
    b.nettab.resize(1);
    for (const Case& c : cases) {
        NetTabEntry& e = b.nettab[0];
        e = NetTabEntry{};
        e.nodeFlags = c.flags;
        e.lastCallDay = c.lastCallDay;
        // The items before this one stay free, so the search must go on past free items.
        e.sharedRooms[5] = c.room;
        for (int kind = -6; kind <= 6; ++kind) {
            SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(kind));
            bool expected = std::find(c.yes.begin(), c.yes.end(), kind) != c.yes.end();
            EXPECT_EQ(nodeNeedsCall(b, 0, kind), expected);
        }
    }
}

TEST_F(NodeTableTest, EverySaveLeavesNettabEqualToTheRecord) {
    const int slot = add("Farside", "US 123 4567", NODE_LOCAL);
    b.nodeBuf.ourPassword = "ours";
    b.nodeBuf.sharedRooms[7] = SharedRoomItem{12, 40, 3, 9};
    b.nodeBuf.lastCallDay = 77;
    b.nodeBuf.nodeType = 1;
    b.nodeBuf.nodeName = "Farther";
    saveNode(b, slot);
    EXPECT_EQ(b.curNodeSlot, slot);
    std::vector<uint8_t> file = readBytes(kNodeFile);
    // Slot 0 is the only one, so the file is exactly one record long.
    ASSERT_EQ(file.size(), NodeRecord::kSize);
    const NodeRecord onDisk = NodeRecord::decode(file);
    EXPECT_EQ(onDisk.nodeName, "Farther");
    EXPECT_EQ(onDisk.ourPassword, "ours");
    // tableEntry derives the table's view from the record as read back from disk, so file, record
    // and nettab are compared in one go.
    const NetTabEntry mirror = onDisk.tableEntry();
    const NetTabEntry& held = b.nettab[slot];
    EXPECT_EQ(held.name, mirror.name);
    EXPECT_EQ(held.idHash, mirror.idHash);
    EXPECT_EQ(held.nodeFlags, mirror.nodeFlags);
    EXPECT_EQ(held.nodeCounter, 1u);
    EXPECT_EQ(held.lastCallDay, 77);
    EXPECT_EQ(held.nodeType, 1);
    EXPECT_EQ(held.sharedRooms, mirror.sharedRooms);

    // Cleared first, so the name can only come back from the file.
    b.nodeBuf = NodeRecord{};
    loadNode(b, slot);
    EXPECT_EQ(b.nodeBuf.nodeName, "Farther");
    loadNode(b, -1);
    EXPECT_EQ(b.curNodeSlot, -1);
    EXPECT_EQ(b.nodeBuf.nodeName, "Farther") << "slot -1 reads nothing";

    // Gives the code of the CrashRequest that f throws, or -1 if it returns normally.
    auto crashCode = [&](const std::function<void()>& f) -> int {
        try {
            f();
        } catch (const CrashRequest& c) { return c.code; }
        return -1;
    };
    // The table holds slot 0 only. Saving checks the slot against the table, while loading fails
    // on the read, so the two give different codes.
    EXPECT_EQ(crashCode([&] { saveNode(b, 1); }), CRASH_NODE_SLOT) << "a slot beyond the table";
    EXPECT_EQ(crashCode([&] { loadNode(b, 1); }), CRASH_NODE_READ) << "a record the file does not hold";
    // Slot -1 means no node: the save neither crashes nor makes the file longer.
    saveNode(b, -1);  // nothing
    EXPECT_EQ(readBytes(kNodeFile).size(), NodeRecord::kSize);
}

TEST_F(NodeTableTest, AKilledNodesSlotIsTakenFirstAndTheTableGrowsOnlyWhenFull) {
    add("One", "US 100 0001");
    const int two = add("Two", "US 100 0002");
    add("Three", "US 100 0003");
    kill(two);
    const std::vector<uint8_t> file = readBytes(kNodeFile);
    // Slot 1 is the second record, so its bytes run from one record size to two.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + NodeRecord::kSize, file.begin() + 2 * NodeRecord::kSize),
              std::vector<uint8_t>(NodeRecord::kSize, 0))
        << "a killed node's record is all zeros";
    EXPECT_EQ(add("Four", "US 100 0004"), two);
    // Taking over a killed node's slot leaves the count at 3, as it counts slots and not live
    // nodes. Only Five, which finds no free slot, makes it 4.
    EXPECT_EQ(b.netBlock.nodeCount, 3);
    EXPECT_EQ(add("Five", "US 100 0005"), 3);
    EXPECT_EQ(b.netBlock.nodeCount, 4);
    // The entries are marked in use directly, without saving a record for each.
    b.nettab.resize(kMaxNodeSlots);
    for (NetTabEntry& e : b.nettab) e.nodeFlags = NODE_IN_USE;
    EXPECT_EQ(freeNodeSlot(b), -1) << "205 slots in use: no more";
    EXPECT_EQ(takeFreeNodeSlot(b), -1);
    // The failed request must not have made the table longer.
    EXPECT_EQ(b.nettab.size(), kMaxNodeSlots);
}

TEST_F(NodeTableTest, TheNodeFileMustMirrorNettabAndHoldPrintableNamesAndIds) {
    add("Farside", "US 123 4567");
    add("Nearby", "US 123 4568", NODE_LOCAL);
    ASSERT_TRUE(checkNodeFile(b).ok()) << checkNodeFile(b).message();
    const std::vector<uint8_t> good = readBytes(kNodeFile);
    // Lays the given bytes over a copy of the sound file, so each case differs from it in one
    // place only.
    auto withBytes = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<long>(at));
        return f;
    };
    // Within a record the ID starts at byte 0 and the name at byte 20, each in a field of 20
    // bytes, so the second node's name is at this offset plus 20.
    const size_t second = NodeRecord::kSize;
    std::vector<uint8_t> nineteen = withBytes(second + 20, std::vector<uint8_t>(19, 'N'));
    // Nineteen characters fill bytes 20 to 38 and the NUL takes byte 39, the last of the field:
    // the longest name that is accepted.
    nineteen[second + 39] = 0;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool mirrorsToo;  // nettab is made to match the file: only the field check can refuse it
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a zeroed file", std::vector<uint8_t>(good.size(), 0), false, "record 0 does not match"},
        {"a flag changed behind the table's back", withBytes(86, {NODE_IN_USE | NODE_DISABLED}), false, "record 0"},
        {"a name of 20 characters, no NUL", withBytes(second + 20, std::vector<uint8_t>(20, 'N')), true,
         "the name of node 1"},
        {"an ID of 20 characters, no NUL", withBytes(second, std::vector<uint8_t>(20, '7')), true, "the ID of node 1"},
        {"a control byte in a name", withBytes(20, {'F', 0x07, 'r', 0}), true, "the name of node 0"},
        {"FFh in an ID", withBytes(0, {'U', 'S', 0xFF, 0}), true, "the ID of node 0"},
        {"a name of 19 characters", nineteen, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(kNodeFile, c.file);
        // Kept aside because the cases that mirror overwrite nettab, and the next case must start
        // from the table as it was saved.
        std::vector<NetTabEntry> table = b.nettab;
        // Otherwise the comparison with nettab would refuse the file first, and the check of names
        // and IDs would never be reached.
        if (c.mirrorsToo)
            for (size_t s = 0; s < 2; ++s)
                b.nettab[s] = NodeRecord::decode(std::span(c.file).subspan(s * NodeRecord::kSize)).tableEntry();
        Status sound = checkNodeFile(b);
        b.nettab = table;
        if (!c.says) {
            EXPECT_TRUE(sound.ok()) << sound.message();
            continue;
        }
        ASSERT_FALSE(sound.ok());
        EXPECT_NE(sound.message().find("vlmrnet.sys"), std::string::npos) << sound.message();
        EXPECT_NE(sound.message().find(c.says), std::string::npos) << sound.message();
    }
    // The file still holds the 19-character name, which differs from the node saved in slot 1, so
    // it passes only because the table is empty.
    b.nettab.clear();
    EXPECT_TRUE(checkNodeFile(b).ok()) << "with the network off nothing is compared";
}

}  // namespace vlmr
