// The system data files the board keeps open while it runs.
#pragma once

struct Board;

// Opens the message base, mail base, room file, user log, event file (tolerated when missing), node
// file and, when the call log is kept, the call log. A missing file ends the board (openSysFile).
void openDataFiles(Board& board);
void closeDataFiles(Board& board);
