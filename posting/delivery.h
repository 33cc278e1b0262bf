// Mail delivery: a stored mail reaches a caller through an entry of the mailbox in the user record.
#pragma once

#include "formats/msgpointer.h"
#include "formats/userrecord.h"

namespace vlmr {

struct Board;

// The mail base's oldest message number: mailbox entries below it point at overwritten mail.
uint32_t lowestMailNo(const Board& b);

// Puts mail `p` into the mailbox of `rec` (the first free or expired entry, else entry 63) and writes
// the record to log slot `slot`.
void deliverMail(Board& b, UserRecord& rec, int slot, MsgPointer p);

// Mail to a group (recipient ">name"): every member the groups file still yields gets it, but the
// caller; unknown and ambiguous members are reported (texts 80, 112), full mailboxes skipped.
void deliverToGroup(Board& b, MsgPointer p);

// Mail to every account but the caller's, each name shown with "-sent".
void deliverToEveryone(Board& b, MsgPointer p);

// The Mail room's list (roombuf, which must be the Mail room) as the caller's mailbox.
void loadMailList(Board& b);

}  // namespace vlmr
