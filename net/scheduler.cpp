#include "net/scheduler.h"

#include "core/board.h"
#include "net/events.h"
#include "net/netpoll.h"
#include "net/netsession.h"

namespace vlmr {

void schedulerTick(Board& b) {
    pollHalf(b, b.clock.now(), startNetProgram);
    // A session of the poll half may have taken minutes: the event half looks at the time after it.
    eventHalf(b, b.clock.now());
}

}  // namespace vlmr
