/*
 * Prints node information from two sources. The in-memory nettab supplies slots, flags, names and
 * shared rooms, while nodeBuf supplies the fields that need the full record. The verbose list
 * loads each listed node into nodeBuf, so afterwards the buffer holds the last one listed, and a
 * caller with a node being edited there must not ask for it. The short list and the shared rooms
 * leave the buffer alone. Both listings stop once outputState leaves OUT_NORMAL and set it back at
 * the end, so that a listing cut short does not silence what is printed next.
 */
#include "net/nodedisplay.h"

#include <string>

#include "core/board.h"
#include "core/dates.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "netdata/nodetable.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

// The status column of the verbose list, the strongest reason first.
const char* statusOf(const Board& b, int slot) {
    // The flags come from nettab, so changes still waiting in nodeBuf do not show here. A node
    // both disabled and marked never call reads "DISABLED".
    const uint16_t flags = b.nettab[static_cast<size_t>(slot)].nodeFlags;
    if (flags & NODE_DISABLED) return "DISABLED";
    if (flags & NODE_NEVER_CALL) return "never call";
    if (nodeNeedsCall(b, slot, CALL_ANY)) return "will call";
    if (nodeNeedsCall(b, slot, -CALL_ANY)) return "need to call";  // held back by the once-a-day rule
    return "";
}

// Each text starts with a space because the caller prints "We are a%s" without one.
const char* roleName(int role) {
    switch (role) {
        case 0: return " Peon";
        case 1:
        case 2: return " Backbone";
        default: return " node of an unknown role";
    }
}

}  // namespace

const char* nodeTypeName(int type) { return type == 1 ? "KESTRL" : "VOROZU"; }

void listNodes(Board& b, std::string_view pattern, bool verbose) {
    bool any = false;
    for (size_t slot = 0; slot < b.nettab.size() && b.call.outputState == OUT_NORMAL; ++slot) {
        const NetTabEntry& e = b.nettab[slot];
        if (!(e.nodeFlags & NODE_IN_USE) || containsIgnoreCase(e.name, pattern) == std::string::npos) continue;
        if (!any) {
            atLineStart(b);
            putLine(b, pattern.empty() ? "Systems" : "Matching Systems:");
        }
        if (verbose) {
            loadNode(b, static_cast<int>(slot));
            // maxSpeed counts tens of bps and the format adds the last digit: 240 prints as 2400.
            printOutLine(b, "%-21s%-21s%-13s%9s %d0", b.nodeBuf.nodeName, b.nodeBuf.nodeId,
                         statusOf(b, static_cast<int>(slot)), formatDate(b.nodeBuf.lastCallDay), b.nodeBuf.maxSpeed);
        } else {
            // any is still false at the first name, so the comma goes only between names.
            printOut(b, "%s%s", any ? ", " : "", e.name);
        }
        any = true;
    }
    if (any && !verbose) endLine(b);
    if (!any) showText(b, TEXT_NO_NODES);
    b.call.outputState = OUT_NORMAL;
}

// Loads nothing itself: the caller must have put the node into nodeBuf first.
void showNode(Board& b) {
    const NodeRecord& n = b.nodeBuf;
    const uint16_t f = n.nodeFlags;
    printOutLine(b, "\fNode: %s, Id: %s, Type: %s%s", n.nodeName, n.nodeId, nodeTypeName(n.nodeType),
                 (f & NODE_DISABLED) ? ", DISABLED" : "");
    if (!n.accessString.empty()) printOutLine(b, "Access: %s", n.accessString);
    printOutLine(b, "A %slocal%s system%s%s, max baud is %d0, Role Reversal %sabled", (f & NODE_LOCAL) ? "" : "non-",
                 (f & NODE_NEVER_CALL) ? ", we never call" : "",
                 (f & NODE_CALL_EVERY_SESSION) ? ", we call each session" : "",
                 (f & NODE_ONE_A_DAY) ? ", one-a-day" : "", n.maxSpeed, (f & NODE_NO_ROLE_REVERSAL) ? "dis" : "en");
    printOutLine(b, "There is %soutgoing mail, and there are %sfile requests outstanding",
                 (f & (NODE_MAIL_WAITING | NODE_ROUTED_MAIL_WAITING)) ? "" : "no ",
                 (f & (NODE_REQUESTS_WAITING | NODE_SENDS_WAITING)) ? "" : "no ");
}

void showSharedRooms(Board& b, int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= b.nettab.size()) return;
    for (const SharedRoomItem& item : b.nettab[static_cast<size_t>(slot)].sharedRooms) {
        if (b.call.outputState != OUT_NORMAL) break;
        // Tested before roomSlot is used as an index into roomtab.
        if (!sharedRoomCounts(b, item)) continue;
        const RoomTabEntry& room = b.roomtab[item.roomSlot];
        printOutLine(b, "%-22sWe are a%s (last sent=%ld, highest=%ld)", room.name, roleName(room.netRole),
                     static_cast<long>(item.lastSent), static_cast<long>(room.lastNetMsgNo));
    }
    b.call.outputState = OUT_NORMAL;
}

}  // namespace vlmr
