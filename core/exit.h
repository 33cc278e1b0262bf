// The ways the program ends. Each is thrown where the decision is taken and caught by the program's
// entry, which runs the exit path and returns the code; unwinding closes every file on the way.
// Code between the throw and the entry never swallows these (no bare catch (...) without rethrow).
#pragma once

#include <cstdint>

#include "core/crashcodes.h"

namespace vlmr {

// The sysop's exit from the sysop menu: at the local console, and from the caller's line.
constexpr int kExitSysopConsole = 3;
constexpr int kExitSysopRemote = 4;

// Ends the program at once with `code`, with no further steps (usage errors, a table file that does
// not load).
struct ProgramExit {
    int code;
};

// The orderly exit with `code`: log out, hang up, write the exit record, close the data files and,
// for any code but 2, write the table file.
struct ShutdownRequest {
    int code;
};

// A fatal inconsistency: the crash file, the call-log record, then the orderly exit with code 2.
struct CrashRequest {
    uint16_t code;
};

[[noreturn]] inline void crash(uint16_t code) { throw CrashRequest{code}; }
[[noreturn]] inline void shutdown(int code) { throw ShutdownRequest{code}; }

}  // namespace vlmr
