// Scanning out: a node's waiting work and the new messages of the rooms it shares, as files in its
// outbound directory that the mailer sends.
#pragma once

#include <string>

#include "netdata/netlinks.h"
#include "platform/status.h"

namespace vlmr {

struct Board;

// Packs for the node of `nodeSlot` into `outDir`: its mail ("N.ml") and the mail routed through it
// ("NNNDDD.rml") as netmail, the network messages of each room it shares that are newer than the
// room's lastSent as echomail of the room's area, in one packet; its file requests ("N.rfl") as a
// request file "NNNNnnnn.req" (one name a line), kept as pending ("N.rqd") for the toss that gets the
// files; its sends ("N.sfl") as the files themselves, each with a file-attach netmail naming it.
// Every file is written whole under its name with a dot before it (which the mailer leaves alone),
// synced and renamed; only then are the spool files removed and lastSent advanced, so that a kill at
// any point loses nothing (a packet made twice carries the same MSGIDs, which the peer's toss drops).
// vlmrvtx.sys is rewritten at the end. The error names the node or file that failed; nothing is
// removed then.
Status packForNode(Board& b, const NetLinks& links, int nodeSlot, const std::string& outDir);

// After a session: when `outDir` holds no file (but unfinished ones, named with a leading dot) and the
// node has no spool file left, its waiting
// flags (mail, routed mail, requests, sends) are cleared.
void clearWaitingFlags(Board& b, int nodeSlot, const std::string& outDir);

}  // namespace vlmr
