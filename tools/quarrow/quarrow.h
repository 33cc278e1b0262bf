// Quarrow, the call-log viewer: prints the whole call log of the board directory it runs in, oldest
// record first. It reads without locking and may run while the board is up.
#pragma once

#include <cstdio>
#include <functional>

namespace vlmr {

struct Board;

// A key waiting at the console, -1 when none; with `wait` it blocks for the next key.
using ViewerKeys = std::function<int(bool wait)>;

// Loads the table file (left in place) into `b` and lists calllog.sys on `out`; while the board runs
// there is no table file, and the call log's own length gives its size. Returns the exit code: 0 after
// the whole listing or a stop by key, 2 when the call log (or a table file that is there) cannot be
// read, 1 when a record cannot be read.
int runQuarrow(Board& b, std::FILE* out, const ViewerKeys& keys);

}  // namespace vlmr
