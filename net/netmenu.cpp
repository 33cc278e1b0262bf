/*
 * Runs the network menu as a loop: each turn gets one choice from menuKey, calls the function
 * behind it and asks again until Quit. With NET_ON clear, the user gets a text and no menu.
 */
#include "net/netmenu.h"

#include "core/board.h"
#include "core/textnumbers.h"
#include "net/filerequest.h"
#include "net/netaddress.h"
#include "net/nodecreate.h"
#include "net/nodedisplay.h"
#include "net/nodeedit.h"
#include "net/routeedit.h"
#include "term/output.h"
#include "text/menu.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

enum NetCode : uint8_t {
    NETFN_ADD = 'a',
    NETFN_EDIT = 'e',
    NETFN_ROUTES = 'o',
    NETFN_REQUEST = 'r',
    NETFN_SEND = 's',
    NETFN_VIEW = 'v',
    NETFN_QUIT = 'q',
};

// Each label shows its key as a capital; Request has the r, so the route list is reached by o and
// written rOute.
const KeyRow netFnMenu[] = {
    {'a', "Add node", 0, NETFN_ADD, nullptr},      {'e', "Edit node", 0, NETFN_EDIT, nullptr},
    {'o', "rOute list", 0, NETFN_ROUTES, nullptr}, {'r', "Request file", 0, NETFN_REQUEST, nullptr},
    {'s', "Send file(s)", 0, NETFN_SEND, nullptr}, {'v', "View net list", 0, NETFN_VIEW, nullptr},
    {'q', "Quit", 0, NETFN_QUIT, nullptr},         {},
};

}  // namespace

void netMenu(Board& b) {
    if (!(b.netBlock.netFlags & NET_ON)) {
        showText(b, TEXT_NET_OFF);
        return;
    }
    for (;;) {
        switch (menuKey(b, nullptr, "Net fn: ", netFnMenu)) {
            case NETFN_ADD: addNode(b); break;
            case NETFN_EDIT: editNode(b); break;
            case NETFN_ROUTES: routeEditor(b); break;
            case NETFN_REQUEST: requestFile(b); break;
            case NETFN_SEND: sendFiles(b); break;
            case NETFN_VIEW:
                endLine(b);
                listNodes(b, "", true);
                break;
            // A break here would leave only the switch and show the menu again, so quitting takes
            // a return.
            case NETFN_QUIT: return;
            default: break;
        }
    }
}

}  // namespace vlmr
