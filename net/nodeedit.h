// "Edit node" of the network menu: the node editor "(name) edit fn: ". Every change is made in
// nodeBuf and written to the node file only by Quit; Kill node frees the slot at once.
#pragma once

namespace vlmr {

struct Board;

void editNode(Board& b);

}  // namespace vlmr
