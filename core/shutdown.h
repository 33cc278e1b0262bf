// The program's one exit path. crash(code) and shutdown(code) (core/exit.h) throw; the program's entry
// runs its body inside runExitPath, which catches them and runs the steps below in order:
//   crash:    the crash message, the crash file "crash.%03d", the call-log exit record "crash" (not for
//             0400h, when the call log itself failed), then the orderly exit with code 2;
//   shutdown: log out, hang up (or put the modem on hook), release the port, the call-log exit record,
//             close the data files, write the table file and save the mail routes (neither for code 2).
// A start that fails (the table file still held, core/tablefile.h) writes only the crash file: no
// call-log record, no table file (the one it read is put back), no mail routes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vlmr {

struct Board;

// The port number as the crash files name it: cfg.comPort as a signed byte (0xFF gives -1).
int signedPortNumber(const Board& b);
// "crash.%03d": holds the last crash code in lower-case hexadecimal.
std::string crashFileName(const Board& b);
// "crash%d.foo": the lines the room-buffer check appends before it crashes.
std::string roomCheckFileName(const Board& b);
// The call-log reason written at an exit with `code`: "time", "Sysop", "remote sysop", else "External".
const char* exitReason(int code);

// The steps of a crash before the orderly exit.
void crashSteps(Board& b, uint16_t code);
// The orderly exit's steps; returns the program's exit code. A crash during the steps writes its crash
// file and turns the exit into one with code 2 (the table file is then not written).
int shutdownSteps(Board& b, int code);

// Runs `body` (the program: command line, start-up, main loop) and ends it through the exit path;
// returns the program's exit code. A body that returns ends the board with b.exitCode.
int runExitPath(Board& b, const std::function<void()>& body);

}  // namespace vlmr
