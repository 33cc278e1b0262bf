/*
 * Keeps each node's table of shared rooms, where an item with roomId 0 is free. Changes go through
 * nodeBuf: loadNode, edit, saveNode. unshareRoomEverywhere first checks nettab, so only nodes
 * naming the room are loaded and saved.
 */
#include "rooms/roomshares.h"

#include <algorithm>

#include "core/board.h"
#include "formats/roomrecord.h"
#include "netdata/nodetable.h"

namespace vlmr {

bool nodeSharesRoom(const NetTabEntry& node, uint16_t roomId) {
    // Without the test for 0, id 0 would match the free items.
    return roomId != 0 && std::any_of(node.sharedRooms.begin(), node.sharedRooms.end(),
                                      [&](const SharedRoomItem& i) { return i.roomId == roomId; });
}

bool shareRoomWith(Board& b, int nodeSlot, const RoomRecord& room, int roomSlot) {
    loadNode(b, nodeSlot);
    auto& items = b.nodeBuf.sharedRooms;
    // An item already naming the room is reused before a free one is taken, so sharing twice
    // refreshes lastNetMsgNo instead of adding a duplicate.
    auto it =
        std::find_if(items.begin(), items.end(), [&](const SharedRoomItem& i) { return i.roomId == room.roomId; });
    if (it == items.end())
        it = std::find_if(items.begin(), items.end(), [](const SharedRoomItem& i) { return i.roomId == 0; });
    if (it == items.end()) return false;
    *it = SharedRoomItem{room.lastNetMsgNo, room.roomId, static_cast<uint16_t>(roomSlot), 0};
    saveNode(b, nodeSlot);
    return true;
}

void unshareRoomWith(Board& b, int nodeSlot, uint16_t roomId) {
    loadNode(b, nodeSlot);
    for (SharedRoomItem& i : b.nodeBuf.sharedRooms)
        if (i.roomId == roomId) i = SharedRoomItem{};
    saveNode(b, nodeSlot);
}

void unshareRoomEverywhere(Board& b, uint16_t roomId) {
    for (size_t n = 0; n < b.nettab.size(); ++n)
        if (nodeSharesRoom(b.nettab[n], roomId)) unshareRoomWith(b, static_cast<int>(n), roomId);
}

}  // namespace vlmr
