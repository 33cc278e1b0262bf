// The margin directives of help and blurb files: a line "~lmargin 5" or "~fmargin 2" (any unique
// abbreviation of the word) sets the left or the first-line margin and is not shown.
#pragma once

#include <string_view>

namespace vlmr {

enum class MarginDirective { None, Left, First };

// What the file line `line` (without its line end) directs, with the number in `value`.
MarginDirective marginDirective(std::string_view line, int& value);

}  // namespace vlmr
