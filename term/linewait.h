// Blocking on the devices: the line (and, for the key wait, the console) and the exit-signal pipe in
// poll(), with the line served whenever its descriptor is readable. Nothing here spins, and every wait
// ends at once with an exit signal (SIGTERM and the like: the orderly exit, ShutdownRequest).
#pragma once

#include <cstdint>

namespace vlmr {

struct Board;

// Sends what the line and the console copy hold back; done before every wait.
void flushDevices(Board& b);

// Blocks up to `ms` milliseconds (-1: until something happens) until the line (and, with
// `withConsole`, the console) has something; serves the line when it has. True when a descriptor
// became readable.
//
// A clock that does not move by itself (a test's ManualClock) is moved on by the time waited, so that
// the board's timers run out as they would in real time.
bool waitDevices(Board& b, int ms, bool withConsole);

// A fixed wait of `tenths` tenths of a second (the line catches up on its work when next asked).
void lineDelay(Board& b, uint16_t tenths);

}  // namespace vlmr
