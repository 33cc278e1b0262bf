#include "rooms/roomshares.h"

#include <algorithm>

#include "core/board.h"
#include "core/exit.h"
#include "formats/roomrecord.h"

NodeRecord readNode(Board& b, int slot) {
    std::array<uint8_t, NodeRecord::kSize> bytes{};
    if (slot < 0 || !b.netFile || !b.netFile.seek(static_cast<int64_t>(slot) * NodeRecord::kSize) ||
        !b.netFile.readExact(bytes))
        crash(CRASH_NODE_READ);
    return NodeRecord::decode(bytes);
}

void writeNode(Board& b, int slot, const NodeRecord& node) {
    if (slot < 0 || static_cast<size_t>(slot) >= b.nettab.size()) crash(CRASH_NODE_SLOT);
    auto bytes = node.encode();
    if (!b.netFile || !b.netFile.seek(static_cast<int64_t>(slot) * NodeRecord::kSize) || !b.netFile.write(bytes) ||
        !b.netFile.flush())
        crash(CRASH_NODE_WRITE);
    b.nettab[slot] = node.tableEntry();
}

bool nodeSharesRoom(const NetTabEntry& node, uint16_t roomId) {
    return roomId != 0 && std::any_of(node.sharedRooms.begin(), node.sharedRooms.end(),
                                      [&](const SharedRoomItem& i) { return i.roomId == roomId; });
}

bool shareRoomWith(Board& b, int nodeSlot, const RoomRecord& room, int roomSlot) {
    NodeRecord node = readNode(b, nodeSlot);
    auto& items = node.sharedRooms;
    auto it =
        std::find_if(items.begin(), items.end(), [&](const SharedRoomItem& i) { return i.roomId == room.roomId; });
    if (it == items.end())
        it = std::find_if(items.begin(), items.end(), [](const SharedRoomItem& i) { return i.roomId == 0; });
    if (it == items.end()) return false;
    *it = SharedRoomItem{room.lastNetMsgNo, room.roomId, static_cast<uint16_t>(roomSlot), 0};
    writeNode(b, nodeSlot, node);
    return true;
}

void unshareRoomWith(Board& b, int nodeSlot, uint16_t roomId) {
    NodeRecord node = readNode(b, nodeSlot);
    for (SharedRoomItem& i : node.sharedRooms)
        if (i.roomId == roomId) i = SharedRoomItem{};
    writeNode(b, nodeSlot, node);
}

void unshareRoomEverywhere(Board& b, uint16_t roomId) {
    for (size_t n = 0; n < b.nettab.size(); ++n)
        if (nodeSharesRoom(b.nettab[n], roomId)) unshareRoomWith(b, static_cast<int>(n), roomId);
}
