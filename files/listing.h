// Directory listings of a directory room (plain, or with the descriptions of the extended directory
// file), the room's information file with its dated sections, and text files shown to the caller.
#pragma once

#include <string>

namespace vlmr {

struct Board;
struct RoomRecord;

// The room's extended directory file: its extDirName with ".dir" in the directory-file directory, or
// dir.dir in the room's own directory.
std::string roomListingFile(const Board& b, const RoomRecord& room);

// Lists the files of the current room matching `spec`, with descriptions when `extended`.
void listDirectory(Board& b, bool extended, const std::string& spec);
// The room's information file: everything (the command), or only what is new since the caller's last
// call (on entering the room).
void showInfoFile(Board& b, bool everything);
// A text file through the word-wrapping output, after its download password.
void showTextFile(Board& b, const std::string& path);

}  // namespace vlmr
