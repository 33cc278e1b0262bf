// The floor names: 16 floor numbers, each named or not, kept in the text file vlmrflor.sys (one line
// "%02d%s" per named floor). A room belongs to the floor its `floor` byte names; floor 0 is where rooms
// start out.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

struct Board;

constexpr const char* kFloorFile = "vlmrflor.sys";
constexpr size_t kFloorNameChars = 19;

// Reads the floor file into floorNames; a missing file names no floor. A name longer than 19
// characters crashes with 0xA01; a line whose number is not 0..15 has no floor to name and is passed over.
void loadFloors(Board& b);
// Writes the floor file from floorNames, in number order, unnamed floors left out.
Status saveFloors(const Board& b);

// The name of floor `floor`, empty when it has none.
std::string floorName(const Board& b, int floor);
// Among the named floors whose name contains `text` (ignoring case), from floor 0: the first; with
// wantUnique the only one, or among several the one named exactly `text`; else -1.
int findFloor(const Board& b, std::string_view text, bool wantUnique);
// The lowest unnamed floor takes `name` written as a sentence and the file is saved; text 75 and -1
// when all 16 are named.
int createFloor(Board& b, std::string_view name);
