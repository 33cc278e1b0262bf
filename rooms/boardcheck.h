// Whether the data files of a board fit its table file: what a start checks before the first caller,
// and what the tools check before they change a board.
#pragma once

#include "platform/status.h"

namespace vlmr {

struct Board;

// checkDataFiles (node, event and message files), checkNodeFile, checkCallLog, checkUserLog and checkRoomFile in turn,
// on the board's open data files; the first error, naming its file.
Status checkBoardFiles(const Board& b);

}  // namespace vlmr
