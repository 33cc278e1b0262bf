// The hold file: one message put aside in the editor during a call, taken up again with "Held
// message". Its name is b.holdFileName.
#pragma once

#include "formats/heldmessage.h"
#include "platform/status.h"

namespace vlmr {

struct Board;

// Writes `held` as the hold file (through a temporary name, so a failed write leaves no half file).
Status writeHoldFile(Board& b, const HeldMessage& held);
// Reads the hold file back; an error when it is missing, short or unreadable.
Status readHoldFile(Board& b, HeldMessage& held);

}  // namespace vlmr
