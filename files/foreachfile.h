// forEachFile: the file rules applied for a caller, with what the caller is told.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/fileenum.h"

namespace vlmr {

struct Board;

// The viewer the current caller is: an aide sees the held uploads.
Viewer viewerOf(const Board& b);

// Finds the files offered to the caller, reports "Too many files" or text 45 with the pattern typed, and calls `action` with
// each full path while the output is not interrupted. The names found stay in `names`.
EnumResult forEachFile(Board& b, const std::function<void(const std::string& path)>& action, const std::string& dir,
                       std::string_view spec, std::vector<std::string>* names = nullptr);

}  // namespace vlmr
