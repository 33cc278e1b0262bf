// The aides' editing of the current room ("Edit room: "): every attribute, on a copy of the room that
// reaches the room file only when the edit is confirmed.
#pragma once

#include <cstddef>
#include <string_view>

namespace vlmr {

struct Board;

constexpr size_t kMinRoomPassword = 4;  // a room password is at least this long

// Edits roombuf through a copy. True when the changes were saved (storeRoom); the Mail room cannot be
// edited (text 86).
bool editRoom(Board& b);

// A name for a file of the room (journal, information file, extended directory): at most 8
// characters that stay inside the directory (isPlainName).
bool plainFileBaseName(std::string_view name);

}  // namespace vlmr
