// Brackle: shrinks the user log of a board that is down, keeping the most recently active accounts in
// recency order and numbering them from 0, with the registration records and the name index.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace vlmr {

struct Board;

// The answer to "New size": a number, or -1 for an empty or abandoned answer.
using AskSize = std::function<long(const std::string& prompt)>;

// Runs the whole program in the current directory; returns the exit code (0 done or aborted, 1 a stop).
// A table file that does not load ends the program as the board's loader does (ProgramExit).
int runBrackle(Board& board, const AskSize& askSize, FILE* out);

}  // namespace vlmr
