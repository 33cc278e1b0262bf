// The one runner for outside programs (doors, events, the sysop's outside command): the data files are
// closed (and the tables written when the program may change them), the program runs in its own
// directory, with the caller's line when it is to be redirected, and everything is put back after.
#pragma once

#include <cstdint>
#include <string_view>

namespace vlmr {

struct Board;

// RunFlags
constexpr uint8_t RUN_REDIRECT = 0x08;     // the caller's line goes to the program
constexpr uint8_t RUN_SAVE_TABLES = 0x20;  // table file written before, read back after
constexpr uint8_t RUN_REDIR_DASH = 0x40;   // a port argument "-%d" for the first redirector
constexpr uint8_t RUN_MODEM_RESET = 0x80;  // the modem is initialised again afterwards

// The program text naming the command processor: $COMSPEC, or /bin/sh when it is unset. Only through
// it does a text reach a shell; its "/c" switch becomes "-c".
constexpr std::string_view kComspec = "~comspec~";

// Returned when RUN_SAVE_TABLES is given and the tables cannot be written: the program is not started.
constexpr int kNotRun = -1000;  // below every negated error number a failed start gives

// The three texts may hold expansion codes. Returns the program's exit code, or a negative value when
// it could not be started (then one "run err" line is shown) or was not started (kNotRun: the tables
// could not be saved first, and the caller was told so).
// With `stdioFd` (a network connection) the program gets that descriptor as its standard input and
// output instead of the caller's line.
int runOutside(Board& b, std::string_view directory, std::string_view program, std::string_view arguments,
               uint8_t flags, int stdioFd = -1);

// Whether a run with `flags` gets the caller's line as its standard input and output: RUN_REDIRECT
// with a caller on the line (not at the console, and not while output goes to the console only).
bool runGetsLine(const Board& b, uint8_t flags);

// Whether the sysop's own outside programs (the outside command, doors open only to sysops) may run
// in this session: always at the console; from the caller's line only when cfg.flags3
// CFG3_OUTSIDEFROMLINE allows it, since a sysop password guessed over the line would otherwise be a
// shell on the machine.
bool outsideProgramsAllowed(const Board& b);

}  // namespace vlmr
