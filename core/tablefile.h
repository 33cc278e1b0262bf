// The table file vlmrtabl.sys and the name index vlmruser.sys: the configuration records and the
// in-memory indexes, carried from one run of the board to the next.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/status.h"

struct Board;

constexpr const char* kTableFile = "vlmrtabl.sys";
constexpr const char* kUserIndexFile = "vlmruser.sys";

// Loads the table file, the name index and the two base headers into `board`. With `deleteAfter` the
// table file is gone once all its blocks are read. On a failure: with cfg.loadQuietly 1 the files are
// left as they were and the error carries the message; otherwise the message goes to the console, the
// table file is moved aside (vlmrtabl.bad, vlmrtabl.bad.1, ...) and ProgramExit{2} is thrown.
Status loadTables(Board& board, bool deleteAfter);

// Writes the table file and the name index, each through a temporary name synced and renamed into
// place. On a failure the message goes to the console as well, and the previous file stays whole.
// With `freeAfter` the tables are released afterwards.
Status writeTables(Board& board, bool freeAfter);

// The bytes writeTables puts in the table file.
std::vector<uint8_t> encodeTables(const Board& board);
