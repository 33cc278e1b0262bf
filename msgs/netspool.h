// Mail for other systems waits in the network's spool files: one 6-byte pointer per mail, appended to
// "<netSpoolDir><slot>.ml" of the destination node, which the network program reads and removes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/msgpointer.h"
#include "platform/status.h"

struct Board;

// The first node slot in use (slot order) whose name contains `text` ignoring case, or -1.
int findNodeByName(const Board& b, std::string_view text);

// The spool file of node `slot`: "%s%d.ml" with netSpoolDir.
std::string mailSpoolName(const Board& b, int slot);

// Spools mail `p` for `destination`: "&L" (and its stored form) for every node in use that is local,
// else the node named so. The node is flagged NODE_MAIL_WAITING in nettab and in the node file. An
// error when no node has that name any more; a spool file that cannot be appended to crashes (0x202).
Status spoolNetMail(Board& b, std::string_view destination, MsgPointer p);
