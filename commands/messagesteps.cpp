#include "commands/messagesteps.h"

#include "core/board.h"

// These wait for the message store and the reader: until they are there, a login goes on without
// the notices, the welcome mail and the reading of the Lobby, and the mailbox is left as it is.
void postSystemNotice(Board&, int, const std::string&) {}
void sendWelcomeMail(Board&, std::string_view) {}
void readNewMessages(Board&) {}
bool compactMailbox(Board&) { return true; }
