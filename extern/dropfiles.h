// The drop files that describe the caller to a door: door.sys, dorinfo1.def, userinfo.txt and the
// binary vlmedoor.dat in their fixed layouts, and door32.sys, the one today's doors on Linux read.
// They are written into the board's own directory (a door's arguments name it with $: or $;) just
// before the door starts, and removed when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vlmr {

struct Board;

struct DropFile {
    std::string name;  // lower case, in the board's directory
    std::vector<uint8_t> bytes;
};

constexpr const char* kDropFileNames[] = {"vlmedoor.dat", "userinfo.txt", "dorinfo1.def", "door.sys", "door32.sys"};

// The caller's name for the drop files: with DOOR_REGIS_NAME in `doorFlags` the first and last name of
// his registration record in regisdat.sys, when there is one that gives a name; else his user name.
// At most 19 characters.
std::string dropFileName(Board& b, uint8_t doorFlags);

// The drop files, in the order they are written, for a door run with `doorFlags` (which say whether
// the door gets the caller's line on its standard input and output) and the caller's name `name`.
std::vector<DropFile> dropFiles(Board& b, uint8_t doorFlags, const std::string& name);

}  // namespace vlmr
