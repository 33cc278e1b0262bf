// What the board passes to each numbered text: the one fact about a text that does not live in the
// text file. The load check holds every text of vlmrtext.sys against this table.
#pragma once

#include <cstdint>

namespace vlmr {

constexpr int kTextCount = 148;

// The author name of the board's own notices; text 143 must name it.
constexpr const char* kSystemAuthorName = "Vellmor";

enum class TextArg : uint8_t {
    None,   // no argument: no conversion, "%%" allowed
    Int,    // one int: at most one of %d %i %u %x %X %o
    Str,    // one string: at most one %s
    Plain,  // used as a string, never as a format (author names, hint lines, fragments): no '%' at all
};

struct TextUse {
    TextArg arg = TextArg::None;
    bool yesNo = false;         // the question of a yes/no prompt
    bool systemAuthor = false;  // must equal kSystemAuthorName, ignoring case
};

// The use of text n (0 <= n < kTextCount).
TextUse textUse(int n);

}  // namespace vlmr
