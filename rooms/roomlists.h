// The room lists: rooms with and without unread messages (by floor in floor mode), forgotten rooms,
// and the rooms whose names hold a text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vlmr {

struct Board;

constexpr size_t kRoomNameField = 20;  // room names and room passwords: at most 19 characters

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

// Asks `prompt` for a room name (19 characters), tidied; "?" in the answer cuts it there, lists the
// rooms whose names hold the text and asks again with the text kept. 1, or -3 for an abort.
int getRoomName(Board& b, std::string_view prompt, std::string& name);

}  // namespace vlmr
