// Addressing a mail: who a message entered in the Mail room goes to.
#pragma once

#include "net/netaddress.h"
#include "posting/commit.h"

namespace vlmr {

struct Board;

// Texts of the refusals and notes.

// Outside the Mail room: no recipient, true. In it: asks "recipient" unless curMsg already has one
// (a reply, forward or held mail), and accepts a user here (a part of a name or a log number), a
// user@node, a >group of "mgroup.sys", Sysop, or the system's own name (sysops: everyone). "?" lists
// users (or nodes after "@") and asks again. Leaves recipient and netDest in curMsg and, for one user
// here, the account in `to`; applies the addressee's forwarding. False, after the text saying why,
// when there is nobody to mail.
bool resolveRecipient(Board& b, MailAddressee& to);

// The first letter of each word upper case, the other letters lower case; words begin after a blank,
// '.', '?' or '!'.
std::string capitaliseName(std::string_view name);

}  // namespace vlmr
