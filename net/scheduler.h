// The scheduler's check, made at the board's idle points (the key wait, the command loop): the poll
// half (net/netpoll.h), then the event half (net/events.h), on the board's clock.
#pragma once

namespace vlmr {

struct Board;

void schedulerTick(Board& b);

}  // namespace vlmr
