// The board's one wait for a key. While it waits it watches the line for rings and answers, ends a call
// whose carrier went, serves the console's hot keys, ends idle calls and runs the scheduler. It blocks
// in poll() on the line, the console and the exit-signal pipe; an idle board uses no CPU to speak of.
#pragma once

namespace vlmr {

struct Board;

constexpr int KEY_REDISPLAY = 0x12;  // control-R: the mode changed under the caller, show the prompt again

// The key typed (at the console in console mode, else by the caller); 0 when a hot key was handled;
// KEY_REDISPLAY when a call started or the console mode changed. Carrier loss and the idle time-out
// end the call from here (CarrierLost).
int waitForKey(Board& b);
// The same without the keys typed ahead: the next key from the line or the console.
int waitForNewKey(Board& b);

// Leaves console mode for modem mode (control-P in console mode, the idle time-out at the console).
void leaveConsoleMode(Board& b);

}  // namespace vlmr
