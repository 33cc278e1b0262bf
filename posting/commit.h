// Storing a message: after writeMessage has put curMsg into the ring, commitMessage makes it reachable,
// through the room's list in a public room, or in the Mail room through the addressees' mailboxes
// and the network's spool files.
#pragma once

#include "formats/msgpointer.h"
#include "formats/userrecord.h"

namespace vlmr {

struct Board;

// The call log's text for mail the network's spool did not take.
constexpr const char* kUnspooledMailLog = "net mail not sent";

// What a mail is delivered to besides its recipient text: the account found when it was addressed
// (slot -1 when it was not addressed to one user).
struct MailAddressee {
    UserRecord rec;
    int slot = -1;
};

// Makes message `p` (just written by writeMessage) reachable and clears recipient and netDest:
// - in a public room: the caller's msgMark 0 follows it, it is added to the room's list, the room is
//   stored (lastNetMsgNo for a network message) and the message appended to the room's journal
//   "<archiveName>.ark" when it has one and it opens;
// - in the Mail room: mailMark 0 follows it; mail for another system is spooled, mail to ">group"
//   goes to the group's members, mail to the system's own name to everyone, other mail to `to`.
// Mail the spool does not take (a system gone by the time it is saved, a spool file that cannot be
// written) is not lost: the caller is told (text 1 for a system gone) and it goes to the caller's own
// mailbox; the console is told why and the call log has a record of it.
void commitMessage(Board& b, MsgPointer p, MailAddressee& to);

// writeMessage and commitMessage. False when the message would not fit in the ring.
bool storeMessage(Board& b, MailAddressee& to);

}  // namespace vlmr
