// The board's command line: door, dte=, port=, name="...", pw="...".
#pragma once

#include <string>
#include <string_view>

namespace vlmr {

struct Board;

// Reads the words of the command line into the board: `door` sets doorMode, `dte=N` the line rate
// (stored divided by ten), `port=N` portOverride, `name="..."` and `pw="..."` the automatic login of
// a door run. Words may be abbreviated to any unique prefix, in any case; unknown and ambiguous words
// are skipped. A dte, port, name or pw word without its "=" (or quote) shows its usage line and ends
// the program with code 0 (ProgramExit).
void parseCommandLine(Board& b, int argc, const char* const* argv);

// The quoted value of name= and pw= with its escapes decoded: \r \n \f \g \b (either case) give CR, LF,
// FF, BEL, BS; \^ \\ \" give that character; a backslash before anything else gives nothing; ^@ and
// ^A .. ^Z (either case) give the control characters 00h .. 1Ah; a caret before anything else is dropped
// with it. A backslash or caret as the last character ends the value.
std::string decodeLoginEscapes(std::string_view quoted);

}  // namespace vlmr
