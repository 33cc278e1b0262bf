// The system data files the board keeps open while it runs.
#pragma once

#include "platform/status.h"

namespace vlmr {

struct Board;

// Opens the message base, mail base, room file, user log, event file (tolerated when missing), node
// file and, when the call log is kept, the call log. A file that will not open ends the board: "No file
// %s" on the console and the orderly exit with code 2.
void openDataFiles(Board& board);
// The same for the tools: the first file that will not open is the error ("No file %s (why)").
Status tryOpenDataFiles(Board& board);
void closeDataFiles(Board& board);

// Whether the open node file, event file and message and mail bases fit the table file: as many node
// and event records as it counts, base headers that are possible for their files. The user log and
// the room file have checks of their own (checkUserLog, checkRoomFile). The error names the file.
Status checkDataFiles(const Board& board);

}  // namespace vlmr
