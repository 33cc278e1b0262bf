/*
 * Joins the separate file checks into one verdict: the first failing status is returned, later
 * checks do not run, and the room file comes last.
 */
#include "rooms/boardcheck.h"

#include "calllog/calllog.h"
#include "core/board.h"
#include "core/datafiles.h"
#include "netdata/nodetable.h"
#include "rooms/roomfile.h"
#include "users/userlog.h"

namespace vlmr {

Status checkBoardFiles(const Board& b) {
    if (Status sound = checkDataFiles(b); !sound.ok()) return sound;
    if (Status sound = checkNodeFile(b); !sound.ok()) return sound;
    if (Status sound = checkCallLog(b); !sound.ok()) return sound;
    if (Status sound = checkUserLog(b); !sound.ok()) return sound;
    return checkRoomFile(b);
}

}  // namespace vlmr
