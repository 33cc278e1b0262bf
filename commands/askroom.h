// Choosing a room by name at a prompt, for the sysop's and aides' commands.
#pragma once

#include <cstddef>

#include "rooms/roomlists.h"

namespace vlmr {

struct Board;

// Asks "room" (a unique part of a visible room's name will do; "?" lists the rooms the caller can
// see). A name that fits no room gives text 113 and the question again. Returns the room slot, or -3
// for an abort or an empty answer.
int askRoom(Board& b);

// The names of the rooms in use the caller can see, each with its marker.
void listRoomNames(Board& b);

}  // namespace vlmr
