// The aides' Move uploads: every file the room's upload list names is looked at in turn, renamed if
// the aide wishes, and moved into the directory room he names, with its description added to that
// room's listing and a notice posted there.
#pragma once

namespace vlmr {

struct Board;

void moveUploads(Board& b);

}  // namespace vlmr
