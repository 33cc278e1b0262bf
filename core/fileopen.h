// The file-open routines every subsystem uses.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file.h"

namespace vlmr {

struct Board;

// Opens with a stdio mode and a sharing mode. An open refused because another open holds the file is
// tried again a second later, 15 attempts in all (an ending signal cuts the wait short: the orderly
// exit); any other reason (a missing file, no permission) fails at once, with errno saying why.
File safeOpen(Clock& clock, const std::string& name, std::string_view mode, Share share);

// safeOpen with buffering off: every read and write goes straight to the file.
File openUnbuffered(Clock& clock, const std::string& name, std::string_view mode, Share share);

// A data file kept open while the board runs ("r+b", deny none); when it will not open, "No file %s"
// on the console and the orderly exit with code 2.
File openSysFile(Board& board, const std::string& name);

}  // namespace vlmr
