// Floors: up to 16 named groups of rooms, named in the text file vlmrflor.sys ("%02d%s" a line).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vlmr {

struct Board;

constexpr const char* kFloorFile = "vlmrflor.sys";

// Clears the floor names and reads the floor file; a missing file names no floor. A name longer than
// 19 characters crashes with 0xA01; a line whose number is not 0..15 is told to the operator and
// left out.
void loadFloors(Board& b);
// Writes the floor file from the names, in floor order, unnamed floors left out.
void saveFloors(Board& b);
// The floor name of `floor` ("" for an unnamed one).
const std::string& floorName(const Board& b, int floor);
// The floor's name followed by the word "floor" ("Games floor"), where the room lists and moves name
// it; a name that ends in that word already ("Main Floor", "Ground floor") stands alone.
std::string floorPhrase(const Board& b, int floor);
// The first named floor whose name holds `text` ignoring case; with wantUnique the only one, or among
// several the one named exactly `text`; none when there is no such floor (or, with wantUnique, several
// and none of them named so).
std::optional<int> findFloor(const Board& b, std::string_view text, bool wantUnique);
// Names the lowest unnamed floor (capitalised as a sentence) and saves the file, and returns it; text
// 75 and none when all 16 are named.
std::optional<int> createFloor(Board& b, std::string_view name);
// The lowest room on `floor` the caller may go to, if there is one.
std::optional<int> firstRoomOnFloor(const Board& b, int floor);
// "floor name" (19 characters), tidied; "?" in the answer cuts it there, lists the floor names and
// asks again with the typed text kept. 1, or -3 for an abort.
int getFloorName(Board& b, std::string& name);
// The floor name prompt of the aide and floor commands: getFloorName.
inline int askFloorName(Board& b, std::string& name) { return getFloorName(b, name); }
// Text 118 and every floor name followed by two blanks (the "?" help of floor name arguments).
void listFloorNames(Board& b);

}  // namespace vlmr
