// The door table VLMRDOOR.SYS, read once at start-up, and who may open which door.
#pragma once

#include "formats/doorentry.h"

namespace vlmr {

struct Board;

// Reads cfg.doorCount records into b.doortab (the file is not opened when the count is 0); a missing
// file crashes with 0x900, a short one with 0x902.
void loadDoorTable(Board& b);

// Whether the logged-in caller may open `door`: with no access bit set every caller may; otherwise a
// caller who has one of the rights its bits name (registered, aide, sysop). A door open only to sysops
// is the sysop's own outside program: from the caller's line only where outside commands may run.
bool doorOpenTo(const Board& b, const DoorEntry& door);

}  // namespace vlmr
