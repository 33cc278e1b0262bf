// The room lists: rooms with and without unread messages (by floor in floor mode), forgotten rooms,
// and the rooms whose names hold a text.
#pragma once

#include <string>

struct Board;

enum class KnownList {
    Short,      // rooms with unread messages (on the current floor in floor mode)
    Long,       // also the rooms without, on every floor
    Forgotten,  // the public rooms the caller has forgotten
};

void listKnownRooms(Board& b, KnownList mode);

// Text 117 (downloadOnly) or 118, then every room the caller sees whose name holds `text`; a marker
// character at the end of the text picks a kind of room: "]" or ":" directory, ">" plain, ")"
// network, "*" not public.
void listMatchingRooms(Board& b, bool downloadOnly, std::string text);
