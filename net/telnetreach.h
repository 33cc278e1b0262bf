// A session over a board's telnet line: the board answers (it greets the caller; a modem or terminal
// server in between may say CONNECT), the caller sends the three-character signal (BEL, CR, "E"), and
// the board runs its network program on the line. The binkp frames then travel inside telnet's
// escaping (the wire's telnet mode).
#pragma once

#include <string>

#include "net/binkpwire.h"
#include "platform/status.h"

namespace vlmr {

// Waits, at most `idleSeconds` without a byte, for "CONNECT" from the line or for the board's greeting
// and the quiet after it, then sends the signal. An error when the line closes or stays silent first.
Status announceOverTelnet(BinkpWire& wire, int idleSeconds);

}  // namespace vlmr
