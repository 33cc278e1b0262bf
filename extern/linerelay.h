// The caller's line handed to an outside program: the program gets one end of a socket pair as its
// standard input and output (not a pty: at exit a pty's unread output is flushed away, which stalls a
// transfer or loses its last bytes), and the board relays the other end to the line in large blocks
// (the line does the telnet escaping). A lost carrier hangs the program up; the caller of
// runWithLine ends the call (once the board's files are open again).
#pragma once

#include <functional>

#include "platform/process.h"

namespace vlmr {

struct Board;

// What the relay does when the caller cancels a transfer (five CAN in a row, which no Zmodem or Xmodem
// data holds): relays on as before, or stops sending the program's output at once (a file transfer
// program). Then what the program and the line still held back is dropped, the program is told by the
// cancel itself, and it is hung up when it has not ended after a few seconds.
enum class OnCancel { Relay, StopOutput };

// Starts `spec` with the caller's line on its standard input and output, relays until it ends, and
// returns its exit code; negative (minus errno) when it could not start. When the carrier goes, the
// program is hung up, `beforeCallEnds` runs (the runner of outside programs takes back the data files
// there, which the end of the call writes to) and the call ends.
int runWithLine(Board& b, ProcessSpec spec, OnCancel onCancel = OnCancel::Relay,
                const std::function<void()>& beforeCallEnds = {});

}  // namespace vlmr
