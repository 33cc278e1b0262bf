// What the sysop and callers are shown of the nodes: the node list (short, or one line per node with
// its status), one node's settings, and the rooms a node shares.
#pragma once

#include <string_view>

namespace vlmr {

struct Board;

// The nodes in use in slot order, with a pattern only those whose names contain it (ignoring case).
// Short: the names on one line; verbose: name, ID, status, last call and speed, reading each record.
// Text 100 when none is listed.
void listNodes(Board& b, std::string_view pattern, bool verbose);
// The node in nodeBuf: name, ID, type, access, how it is called, and whether work waits for it.
void showNode(Board& b);
// The rooms the node of `slot` shares with us, as nettab holds them (the state last saved).
void showSharedRooms(Board& b, int slot);
// "VOROZU" for type 0, "KESTRL" for type 1.
const char* nodeTypeName(int type);

}  // namespace vlmr
