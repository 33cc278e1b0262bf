// The door command: the caller picks one of the doors open to him, the drop files describe him to
// it, and it runs on his line through the runner of outside programs.
#pragma once

namespace vlmr {

struct Board;

// Lists the doors open to the logged-in caller ("%2d: %s"), asks "Select" for one, writes the call-log
// record and the drop files, runs the door and removes the drop files, also when the caller hangs up
// while it runs.
void openDoor(Board& b);

}  // namespace vlmr
