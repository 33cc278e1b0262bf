// Tossing: the packets a session left in the inbound, stored on the board through its posting layer,
// netmail into the addressee's mailbox and echomail into the room that shares its area with the
// sending system; files that answer this board's file requests moved where the request said.
#pragma once

#include <string>

#include "netdata/netlinks.h"
#include "platform/status.h"

namespace vlmr {

struct Board;

constexpr const char* kBadPacketDir = "bad";
constexpr const char* kPendingRequestSuffix = ".rqd";  // "%s%d.rqd": requests sent, files awaited

// Every *.pkt file of `inDir`, in name order, after the packets of its mail bundles (net/ftnbundle.h)
// have been taken out beside them (a bundle that cannot be unpacked goes into bad/ as a packet does): read and checked whole (its format, that it is for this
// board's address, that it comes from one of the nodes, that each echo area is a room shared with that
// node) before any message is stored. A packet that fails is moved into the spool directory's bad/
// (the reason beside it in NAME.why) and named on standard error, none of its messages stored. A
// message already tossed (tossed.log in the spool directory) is not stored again, so a packet tossed
// twice, or a toss killed and run again, stores each message once. A tossed packet is removed.
// Netmail for a name that has no account here, or for another address, goes to the sysop's mailbox.
// The error names the file that could not be read, moved or written; the other packets are still
// tossed.
Status tossInbound(Board& b, const NetLinks& links, const std::string& inDir);

}  // namespace vlmr
