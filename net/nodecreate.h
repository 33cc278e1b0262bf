// "Add node" of the network menu: a new node asked for question by question and stored in the first
// free slot of the node table (the table grows by one slot when none is free).
#pragma once

namespace vlmr {

struct Board;

void addNode(Board& b);

}  // namespace vlmr
