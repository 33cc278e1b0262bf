// The sysop's network menu "Net fn: ", reached from the sysop menu: nodes added, edited and listed,
// the mail routes, file requests and sends.
#pragma once

namespace vlmr {

struct Board;

void netMenu(Board& b);

}  // namespace vlmr
