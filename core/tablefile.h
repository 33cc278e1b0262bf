// The table file vlmrtabl.sys and the name index vlmruser.sys: the configuration records and the
// in-memory indexes, carried from one run of the board to the next.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/status.h"

namespace vlmr {

struct Board;

constexpr const char* kTableFile = "vlmrtabl.sys";
constexpr const char* kUserIndexFile = "vlmruser.sys";

// Loads the table file, the name index and the two base headers into `board`. With `deleteAfter` the
// table file is gone once all its blocks are read. On a failure the files are left as they were and
// the error names the file that would not load.
Status loadTables(Board& board, bool deleteAfter);
// The board's own load (its start, and after an outside program): on a failure the message goes to the
// console, a table file at fault is moved aside (vlmrtabl.bad, vlmrtabl.bad.1, ...) and ProgramExit{2}
// is thrown.
void loadTablesOrExit(Board& board, bool deleteAfter);

// Writes the table file and the name index as one group (platform/filegroup.h): a kill at any moment
// leaves both old or both new. On a failure the message goes to the console as well, and the previous file stays whole.
// With `freeAfter` the tables are released afterwards.
Status writeTables(Board& board, bool freeAfter);

// The bytes writeTables puts in the table file and the name index.
std::vector<uint8_t> encodeTables(const Board& board);
std::vector<uint8_t> encodeUserIndex(const Board& board);

// The board's start holds the table file (board.holdTableFile): loadTables keeps it as vlmrtabl.ld~
// instead of deleting it, so that a start that fails puts it back and leaves the directory as it was.
// Once the start is done, releaseHeldTables deletes it and ends the holding (the loads around outside
// programs delete the table file as they read it); a failed start calls restoreHeldTables.
void releaseHeldTables(Board& board);
void restoreHeldTables(Board& board);
// A held copy without a table file is what a start killed part-way left: it becomes the table file
// again. Called with the directory's run lock held, before the table file is looked for.
void recoverHeldTables();

}  // namespace vlmr
