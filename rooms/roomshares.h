// The rooms a room shares with the systems of the network: the shared-room items of the node file
// vlmrnet.sys (mirrored in nettab), as room editing and room removal change them.
#pragma once

#include <cstdint>

#include "formats/nettab.h"

namespace vlmr {

struct Board;
struct RoomRecord;

// The node takes the room at `roomSlot`: the item already naming its id, else the first free one, gets
// the room's newest network message as sent so far. False (nothing changed) when all 32 items are used.
bool shareRoomWith(Board& b, int nodeSlot, const RoomRecord& room, int roomSlot);
// Every item of the node naming `roomId` is cleared.
void unshareRoomWith(Board& b, int nodeSlot, uint16_t roomId);
// The same for every node that names it (a room that goes away).
void unshareRoomEverywhere(Board& b, uint16_t roomId);
// The node shares the room with id `roomId`.
bool nodeSharesRoom(const NetTabEntry& node, uint16_t roomId);

}  // namespace vlmr
