// SIGTERM, SIGHUP and SIGINT end the board through its orderly exit (the table file is written).
//
// The handler only notes the signal and writes a byte to a pipe whose read end is b.exitSignalFd. The
// key wait, which blocks in poll(), polls that descriptor beside the line and the console, so a signal
// wakes it at once; it then calls checkExitSignal, which turns the signal into shutdown. Code that runs
// long without reading keys may call checkExitSignal too.
#pragma once

namespace vlmr {

struct Board;

// The exit code of an exit by signal: the operator ended the board at the machine, as the sysop's
// exit at the console does.
constexpr int kSignalExitCode = 3;

// Installs the handlers and opens the pipe (b.exitSignalFd). Called once at start-up.
void installExitSignals(Board& b);
// True when one of the signals has arrived.
bool exitSignalPending();
// When a signal has arrived: the orderly exit with kSignalExitCode (throws ShutdownRequest).
void checkExitSignal(Board& b);
// Forgets a noted signal and empties the pipe (the exit path calls it once it runs).
void clearExitSignal(Board& b);

}  // namespace vlmr
