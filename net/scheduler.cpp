#include "net/scheduler.h"

#include "core/board.h"
#include "net/netpoll.h"
#include "net/netsession.h"

namespace vlmr {

void schedulerTick(Board& b) { pollHalf(b, b.clock.now(), startNetProgram); }

}  // namespace vlmr
