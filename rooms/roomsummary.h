// The one-paragraph description of a room that aides see when they edit it and that the room notices
// carry: its kind, floor, size, flags, files, room aides and the systems it is shared with.
#pragma once

#include <string>

namespace vlmr {

struct Board;
struct RoomRecord;

// The summary of `rec` (the password itself is never part of it).
std::string roomSummary(Board& b, const RoomRecord& rec);

}  // namespace vlmr
