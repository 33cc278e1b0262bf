// The per-call state of the caller: set up at login for a known caller, and for a guest (nobody logged
// in) at the start of a call and at logout.
#pragma once

namespace vlmr {

struct Board;

// With call.loggedIn: refreshes room access, shifts the new-message marks, ages the rooms and moves the
// caller to the front of the recency table. Without: the guest state (linefeeds, 80 columns, every
// message counted as read up to now).
void refreshCallState(Board& b);

}  // namespace vlmr
