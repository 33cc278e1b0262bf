// A board in a fresh directory with a caller on a real socket-pair line and a clock that stands still:
// the test is the caller. A key wait that gets no key drops the caller after 5 tenths.
#pragma once

#include "core/board.h"
#include "platform/clock.h"
#include "tests/support/pairline.h"
#include "tests/support/tempdir.h"

namespace vlmr {

struct CallerBoard {
    explicit CallerBoard(LocalTime now = LocalTime{2026, 3, 14, 12, 0, 0, 0, 6}) : clock(now) {
        b.line = &line;
        b.call.online = true;
        b.call.curUser.screenWidth = 80;
        b.modcfg.idleTimeout = 50;
    }

    TempDir dir;
    ManualClock clock;
    Board b{clock};
    PairLine line;
};

}  // namespace vlmr
