// The shared-room table vlmrvtx.sys: a record per node and room it shares, with the room's newest
// message passed to the node (lastSent) and when that was, for the viewer.
#pragma once

#include "platform/status.h"

namespace vlmr {

struct Board;

// Rewrites vlmrvtx.sys (whole, through a temporary name) from the node table: a record keeps its date
// and time while its message number stays, and takes the present ones when it changes. The error
// names the file.
Status writeSharedRoomTable(Board& b);

}  // namespace vlmr
