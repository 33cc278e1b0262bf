// The Configure menu: the caller's terminal and reading preferences, changed on a copy and stored in
// the caller's record when he saves them (the record reaches the user log at logout).
#pragma once

namespace vlmr {

struct Board;

void configure(Board& b);

}  // namespace vlmr
