/*
 * Settles where the message in curMsg is to go, writing netDest and, for a room message,
 * originName. The current room decides the path: Mail asks for a node and checks the caller's
 * rights and credits, while another room only needs its network flag. The code here writes netDest
 * only once its checks have passed, so a refusal leaves the fields as they were.
 */
#include "net/netaddress.h"

#include <string>

#include "core/board.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "net/nodeprompts.h"
#include "netdata/nodetable.h"
#include "rooms/roomfile.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

bool askMailDestination(Board& b) {
    const UserRecord& caller = b.call.curUser;
    MessageRecord& m = b.call.curMsg;
    if (!(caller.userFlags & USER_NETPRIV)) {
        showText(b, TEXT_NO_NETWORK_RIGHTS);
        return false;
    }
    std::string name;
    if (askNodeName(b, "system to send to", name) != 1) return false;
    if (equalsIgnoreCase(name, kAllLocalNodes)) {
        if (!(caller.userFlags & USER_AIDE)) {
            showText(b, TEXT_ALL_LOCAL_AIDES_ONLY);
            return false;
        }
        m.netDest = kAllLocalNodes;
        return true;
    }
    const std::optional<int> slot = findNodeByName(b, name);
    if (!slot) return false;
    // The flags and the name below are read from nodeBuf, so this node must be loaded into it
    // first.
    loadNode(b, *slot);
    const bool local = (b.nodeBuf.nodeFlags & NODE_LOCAL) != 0;
    if (!local && !(b.netBlock.netFlags & NET_LONGDISTANCE)) {
        showText(b, TEXT_NO_LONG_DISTANCE);
        return false;
    }
    // The credits are looked at here, never spent.
    if (!local && caller.ldCredits == 0) {
        showText(b, TEXT_NO_CREDITS);
        return false;
    }
    m.netDest = b.nodeBuf.nodeName;
    return true;
}

}  // namespace

bool askNetAddress(Board& b) {
    if (b.call.curRoomNo == MAIL) return askMailDestination(b);
    if (!(b.call.roombuf.flags & ROOM_NETWORK)) {
        showText(b, TEXT_NOT_NETWORK_ROOM);
        return false;
    }
    b.call.curMsg.netDest = kAllSharingNodes;
    b.call.curMsg.originName = b.cfg.nodeName;
    return true;
}

}  // namespace vlmr
