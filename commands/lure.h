// Giving a caller access to a private or exclusive room (lure), or taking it away (unlure).
#pragma once

namespace vlmr {

struct Board;

// Asks "who" (and "room" when `roomSlot` is negative), shows "Lure %s to %s" or "Unlure %s from %s",
// and on "Confirm" sets the account's roomAccess entry for the room to the room's id (lure) or 0
// (unlure) and writes the account. No notice is posted.
void lureUser(Board& b, int roomSlot, bool lure);

}  // namespace vlmr
