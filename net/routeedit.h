// "rOute list" of the network menu: the route editor "Route fn: ", which adds, deletes and lists the
// routes of mailrout.sys.
#pragma once

namespace vlmr {

struct Board;

void routeEditor(Board& b);

}  // namespace vlmr
