// A board with nothing but its node file (vlmrnet.sys, open in a fresh directory), nettab and a room
// table: all the network's data layer needs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/board.h"
#include "core/fileopen.h"
#include "netdata/nodetable.h"
#include "platform/clock.h"
#include "tests/support/tempdir.h"

namespace vlmr {

struct NodeBoard {
    NodeBoard() {
        b.netFile = openUnbuffered(clock, kNodeFile, "w+b", Share::None);  // as the board keeps it
        b.netBlock.netFlags = NET_ON;
        b.netBlock.netSpoolDir = "spool/";
        b.roomtab.resize(8);
    }

    // The node in the next slot (or in a free one), as "Add node" stores it; returns its slot.
    int add(const std::string& name, const std::string& id, uint16_t flags = 0) {
        b.nodeBuf = NodeRecord{};
        b.nodeBuf.nodeName = name;
        b.nodeBuf.nodeId = id;
        b.nodeBuf.nodeCounter = 1;
        b.nodeBuf.nodeFlags = static_cast<uint16_t>(NODE_IN_USE | flags);
        int slot = takeFreeNodeSlot(b);
        saveNode(b, slot);
        return slot;
    }
    // The node of `slot` killed: its record cleared and saved.
    void kill(int slot) {
        b.nodeBuf = NodeRecord{};
        saveNode(b, slot);
    }

    TempDir dir;
    ManualClock clock{LocalTime{2026, 3, 14, 12, 0, 0, 0, 6}};
    Board b{clock};
};

}  // namespace vlmr
