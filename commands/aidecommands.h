// The aides' commands (the "A" menu of the extended commands) and room creation (Enter Room): rooms
// made, edited, killed and purged, callers lured in and out, each change announced to the aides.
#pragma once

#include <string>

namespace vlmr {

struct Board;

// Enter Room: a new public or private room in a free slot (empty rooms are purged when none is free).
void createRoom(Board& b);
// Kills every room from slot 3 up that is in use, not permanent and holds no message any longer;
// each name and "> " is appended to `names`.
void deleteEmptyRooms(Board& b, std::string& names);
// "Set date/time": the board never sets the host's clock; it shows the time the host keeps.
void setDateTime(Board& b);

}  // namespace vlmr
