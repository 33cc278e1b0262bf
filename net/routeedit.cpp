/*
 * Lets the sysop edit mail routes by node name, although the routes themselves are stored by node
 * ID. Adding and deleting turn names into slots and load the records to get the IDs; viewing goes
 * the other way, from IDs to the names in nettab. Adding and deleting therefore overwrite nodeBuf
 * with the last node loaded. Each change is written at once, and Quit has nothing left to save.
 */
#include "net/routeedit.h"

#include <string>

#include "core/board.h"
#include "core/textnumbers.h"
#include "net/nodeprompts.h"
#include "netdata/nodetable.h"
#include "netdata/routes.h"
#include "term/console.h"
#include "term/output.h"
#include "text/menu.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

enum RouteCode : uint8_t { ROUTE_ADD = 'a', ROUTE_DELETE = 'd', ROUTE_VIEW = 'v', ROUTE_QUIT = 'q' };

const KeyRow routeMenu[] = {
    {'a', "Add node", 0, ROUTE_ADD, nullptr},
    {'d', "Delete node", 0, ROUTE_DELETE, nullptr},
    {'v', "View list", 0, ROUTE_VIEW, nullptr},
    {'q', "Quit", 0, ROUTE_QUIT, nullptr},
    {},
};

// Prints nothing on success; a failure goes both to the operator's messages and to the person in
// the menu.
void tellUnsaved(Board& b, const Status& saved) {
    if (saved.ok()) return;
    b.operatorMessage(saved.message() + "\n");
    printOutLine(b, "The routes could not be written: %s", saved.message());
}

void addRouteCommand(Board& b) {
    std::string dest, via;
    // A result of 1 may also mean "&L", which stands for several systems, so both names still have
    // to be looked up as single nodes below.
    if (askNodeName(b, "dest node", dest) != 1 || askNodeName(b, "route node", via) != 1) return;
    const std::optional<int> destSlot = findNodeByName(b, dest), viaSlot = findNodeByName(b, via);
    if (!destSlot || !viaSlot) {
        consolePrintf(b, "dest=%d %s, route=%d %s.\n", destSlot.value_or(-1), dest, viaSlot.value_or(-1), via);
        putLine(b, "Eh?");
        return;
    }
    // Both optionals hold a value here, so this compares the slot numbers.
    if (destSlot == viaSlot) {
        showText(b, TEXT_ROUTE_TO_ITSELF);
        return;
    }
    loadNode(b, *destSlot);
    // Must be a copy: the next loadNode puts the route node into the same buffer.
    const std::string destId = b.nodeBuf.nodeId;
    loadNode(b, *viaSlot);
    tellUnsaved(b, addRoute(b, destId, b.nodeBuf.nodeId));
}

void deleteRouteCommand(Board& b) {
    std::string dest;
    if (askNodeName(b, "dest node to delete", dest) != 1) return;
    const std::optional<int> slot = findNodeByName(b, dest);
    Status saved;
    if (slot) loadNode(b, *slot);
    // The slot is tested first, so nodeBuf is read only after the node was loaded. The return
    // value tells whether there was a route to delete, and saved tells separately whether the
    // change was written.
    if (!slot || !deleteRoute(b, b.nodeBuf.nodeId, saved)) {
        showText(b, TEXT_NO_ROUTE);
        return;
    }
    tellUnsaved(b, saved);
}

// Every route whose two nodes exist, by their names; a route through a node that is gone is not shown.
void viewRoutes(Board& b) {
    endLine(b);
    bool any = false;
    const std::vector<RouteRecord> routes = b.routetab;  // the lookups read nodes, never the routes
    for (const RouteRecord& r : routes) {
        if (b.call.outputState != OUT_NORMAL) break;
        if (r.destination.empty()) continue;
        const std::optional<int> destSlot = findNodeById(b, r.destination);
        // Looked up only when the destination exists, so a value in viaSlot means that both nodes
        // were found.
        const std::optional<int> viaSlot = destSlot ? findNodeById(b, r.via) : std::nullopt;
        if (!viaSlot) continue;
        printOutLine(b, "%s -> %s", b.nettab[static_cast<size_t>(*destSlot)].name,
                     b.nettab[static_cast<size_t>(*viaSlot)].name);
        any = true;
    }
    b.call.outputState = OUT_NORMAL;
    // Also shown when routes are stored but none of them could be listed.
    if (!any) showText(b, TEXT_NO_ROUTES_SHOWN);
}

}  // namespace

void routeEditor(Board& b) {
    for (;;) {
        switch (menuKey(b, nullptr, "Route fn: ", routeMenu)) {
            case ROUTE_ADD: addRouteCommand(b); break;
            case ROUTE_DELETE: deleteRouteCommand(b); break;
            case ROUTE_VIEW: viewRoutes(b); break;
            case ROUTE_QUIT: return;
            default: break;
        }
    }
}

}  // namespace vlmr
