// Vintry, the shared-room table viewer: lists vlmrvtx.sys, the network program's record of which
// message of each shared room each node has, one line per node and room, with the node's name from
// the node table and the room's name from the room table. It reads the board's files and changes
// none of them (the table file stays where it is).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vlmr {

struct Board;

constexpr const char* kSharedRoomFile = "vlmrvtx.sys";

enum class VintryOrder { BySystem = 1, ByRoom = 2 };

// The order the command line asks for: no word (or more than one) the default, by room; one word a
// beginning of "system" or "rooms" (ignoring case). None for any other word: the usage is shown.
bool vintryOrder(const std::vector<std::string>& words, VintryOrder& order);

// The listing on `out` in the board directory it runs in; returns the exit code: 0 after the listing
// (or with vlmrvtx.sys or vlmrnet.sys missing), 1 when a node record cannot be read or vlmrvtx.sys
// ends in part of a record, 2 when the table file is missing or will not load.
int runVintry(Board& b, std::FILE* out, VintryOrder order);

}  // namespace vlmr
