#include "net/nodecreate.h"

#include <fmt/format.h>

#include <string>

#include "core/board.h"
#include "core/textnumbers.h"
#include "net/nodeprompts.h"
#include "netdata/netspool.h"
#include "netdata/nodetable.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The name of the new node; empty when the sysop gives none.
std::string askNewName(Board& b) {
    for (;;) {
        std::string name;
        if (askString(b, "Node name", name, kNodeTextField, true) == KEY_ABORTED || name.empty()) return {};
        if (nodeNameAllowed(b, name, -1)) return name;
    }
}

// The ID of the new node, its first two letters in capitals; empty when the sysop gives none.
std::string askNewId(Board& b) {
    for (;;) {
        std::string id;
        if (askString(b, "Node ID", id, kNodeTextField, true) == KEY_ABORTED || id.empty()) return {};
        if (nodeIdOk(id)) {
            id[0] = upper(id[0]);
            id[1] = upper(id[1]);
            return id;
        }
        showText(b, TEXT_BAD_NODE_ID);
    }
}

void setFlag(NodeRecord& n, uint16_t flag, bool on) {
    n.nodeFlags = static_cast<uint16_t>(on ? n.nodeFlags | flag : n.nodeFlags & ~flag);
}

}  // namespace

void addNode(Board& b) {
    NodeRecord n;  // all 419 bytes zero: no type, no access string, no passwords
    n.nodeCounter = 1;
    n.nodeName = askNewName(b);
    if (n.nodeName.empty()) return;
    n.nodeId = askNewId(b);
    if (n.nodeId.empty()) return;
    n.maxSpeed = static_cast<uint16_t>(askSpeed(b, true));
    setFlag(n, NODE_LOCAL, askYesNo(b, false, "Is system local") == 1);
    n.nodeFlags |= NODE_IN_USE;
    const bool everySession = askYesNo(b, false, "Call %s every net session", n.nodeName) == 1;
    setFlag(n, NODE_CALL_EVERY_SESSION, everySession);
    setFlag(n, NODE_NEVER_CALL,
            !everySession && askYesNo(b, false, "Never call %s (they initiate calls)", n.nodeName) == 1);

    const int slot = freeNodeSlot(b);
    if (slot < 0) {
        printOutLine(b, "No free slot: the node table holds %d systems", static_cast<int>(kMaxNodeSlots));
        return;
    }
    // A free slot may still hold spool files nobody removed: the new node starts with none of them.
    if (Status cleared = removeSpoolFiles(b, slot); !cleared.ok()) {
        b.operatorMessage(cleared.message() + "\n");
        printOutLine(b, "%s: the node was not added", cleared.message());
        return;
    }
    b.nodeBuf = n;
    saveNode(b, takeFreeNodeSlot(b));
}

}  // namespace vlmr
