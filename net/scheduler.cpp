#include "net/scheduler.h"

#include "core/board.h"
#include "net/events.h"

namespace vlmr {

void schedulerTick(Board& b) { eventHalf(b, b.clock.now()); }

}  // namespace vlmr
