// The two commands of the Read menu that show the call log's state to a caller.
#pragma once

namespace vlmr {

struct Board;

// "Call log": the newest records first; aides choose verbose or short with the next key.
void callLogCommand(Board& b);
// "Status": the board, its up time, the caller's time and account, the message bases.
void statusCommand(Board& b);

}  // namespace vlmr
