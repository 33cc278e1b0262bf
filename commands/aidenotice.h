// The notices that tell the aides who changed what: messages posted in the Aide room under the board's
// own author name.
#pragma once

#include <string>

namespace vlmr {

struct Board;

// Posts `text` as a notice in the Aide room.
void postAideNotice(Board& b, const std::string& text);

}  // namespace vlmr
