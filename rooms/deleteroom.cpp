/*
 * Frees a room slot in the network nodes, the room file and roomtab.
 */
#include "rooms/deleteroom.h"

#include "core/board.h"
#include "rooms/roomfile.h"
#include "rooms/roomshares.h"

namespace vlmr {

void deleteRoom(Board& b, int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= b.roomtab.size()) return;
    RoomRecord rec;
    // Read first, because the id needed for unsharing is gone once the record is blanked.
    readRoom(b, slot, rec);
    if (rec.roomId != 0) unshareRoomEverywhere(b, rec.roomId);
    writeRoom(b, slot, RoomRecord{});
    b.roomtab[slot] = RoomTabEntry{};
    if (slot == b.call.curRoomNo) b.call.roombuf = RoomRecord{};
}

}  // namespace vlmr
