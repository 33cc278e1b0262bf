// Taking a room out of the board: the slot becomes free and no network system shares it any longer.
#pragma once

namespace vlmr {

struct Board;

// Every node's items naming the room's id are cleared (and the nodes saved); the slot gets an
// all-zero record and an all-zero roomtab entry.
void deleteRoom(Board& b, int slot);

}  // namespace vlmr
