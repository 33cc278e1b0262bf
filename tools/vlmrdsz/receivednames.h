// The names under which the transfer program stores the files a caller sends. The sender chooses the
// names, so none of them is taken as it comes: it may hold a line break (which would add a line of the
// sender's choosing to the batch list), an escape sequence (which would reach the terminal of whoever
// lists the room), a leading dot (a file nobody sees listed), or the name of a file the room already
// has or of one through which the board keeps the room's own data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vlmr {

// `given` with every control character (below 20h, and 7Fh) and a leading dot made '_'; an empty name
// becomes "_".
std::string cleanReceivedName(std::string_view given);

// A name for a received file in `dir`: the clean name when no file of `dir` has it (in any case) and
// it is none of the room's own files, else the clean name with ".1", ".2", ... behind it. Empty when
// 999 counters are taken.
std::string freeReceivedName(const std::string& dir, std::string_view given);

// The same for a file of a batch, whose list holds names of at most kBatchNameLimit characters: a
// longer name is shortened to eight characters before its last dot and three after it, and a name
// that is taken ends its first part in "~1", "~2", ... instead. So a name of the list never needs
// cutting, and never names another file.
std::string freeBatchName(const std::string& dir, std::string_view given);

}  // namespace vlmr
