// The steps of a login and of a new account that go through the message store and the reader: the
// notices, the welcome mail, the new messages of the current room, the mailbox upkeep.
#pragma once

#include <string>
#include <string_view>

namespace vlmr {

struct Board;

// Posts `text` as a notice of the system's author in room `slot`, the current room kept.
void postSystemNotice(Board& b, int slot, const std::string& text);
// The text file `fileName` (when there is one) as private mail from the sysop to the caller.
void sendWelcomeMail(Board& b, std::string_view fileName);
// Reads the current room's new messages.
void readNewMessages(Board& b);
// Removes the mailbox's expired entries; false when it is still full.
bool compactMailbox(Board& b);

}  // namespace vlmr
