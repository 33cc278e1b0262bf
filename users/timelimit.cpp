/*
 * Resolves the limit in two steps, so a board default of kNoTimeLimit also comes out as 0.
 */
#include "users/timelimit.h"

#include "core/board.h"
#include "formats/userrecord.h"

namespace vlmr {

uint8_t dailyMinutes(const Board& b, const UserRecord& u) {
    uint8_t t = u.timeLimit == 0 ? b.cfg.defaultTimeLimit : u.timeLimit;
    return t == kNoTimeLimit ? 0 : t;
}

}  // namespace vlmr
