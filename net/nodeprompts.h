// The questions the network's commands ask about nodes: a node's name (with "?" listing the nodes and
// "&L" for all local systems), a new node's name and ID, and a line speed by its code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vlmr {

struct Board;

// Asks `prompt` for a node name (at most 19 characters). -3 aborted, 0 an empty answer, 1 `name`
// holds an existing node's full name or "&L". An answer with "?" lists the nodes whose names contain
// what comes before it and asks again; a name that selects no node shows text 1 and asks again.
int askNodeName(Board& b, std::string_view prompt, std::string& name);

// Whether `name` may become the name of the node in `slot`: not "&L" or "&&", not the name of
// another node. Tells the sysop why not.
bool nodeNameAllowed(Board& b, std::string_view name, int slot);

// The speed of a speed code, asked until answered (mustAnswer) or once; -1 for no answer.
int askSpeed(Board& b, bool mustAnswer);

}  // namespace vlmr
