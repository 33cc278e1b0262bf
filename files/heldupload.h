// Held uploads: what callers have sent into a directory room and no aide has moved yet. They are the
// files the room's upload list (upl_move.dat) names, and files under a holding name (YYYYMMDD.NNN),
// which only a single upload gives and Move uploads takes away (an upload cut off leaves one that no
// line of the list names). Aides see them, to check them first; other callers see them once an aide
// has moved them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vlmr {

// True for a holding name: eight digits, a dot and three digits.
bool isHoldingName(std::string_view name);

class HeldUploads {
public:
    // The held uploads of the room directory `dir` (its upl_move.dat read once).
    explicit HeldUploads(const std::string& dir);
    // True when the file `name` of that directory is held.
    bool holds(std::string_view name) const;

private:
    std::vector<std::string> listed_;  // the names of the files the upload list names
};

}  // namespace vlmr
