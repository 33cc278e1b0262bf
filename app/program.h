// The board program: start-up in its fixed order, the banner, the main loop that serves one caller
// after another, and the clean-up after a call.
#pragma once

#include <memory>

namespace vlmr {

struct Board;
class Line;

// The whole run inside the exit path: returns the program's exit code.
int runBoard(Board& b, int argc, const char* const* argv);

// The steps of start-up, after the command line: handlers, tables, port, line, modem, the loaded
// tables of the subsystems, data files, caller count.
// The caller's line is opened into `line` and b.line points to it.
void initialise(Board& b, std::unique_ptr<Line>& line);
// The hooks through which lower subsystems call up into higher ones.
void installHooks(Board& b);

// The greeting at start-up and at the start of every call.
void showBanner(Board& b);
// Clean-up after a call that ended by a lost carrier, the idle time-out or the time limit.
void resetSession(Board& b);
// The main loop: one command at a time from the main command table until the sysop exits.
void mainLoop(Board& b);

}  // namespace vlmr
