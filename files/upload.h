// Uploads into a directory room: a single file by plain text, Xmodem, Ymodem or Zmodem, held under a
// dated name until an aide moves it (or stored directly), and a Zmodem batch.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "files/uploadlist.h"
#include "platform/file.h"

namespace vlmr {

struct Board;

// The longest file name a line of the batch list holds: a longer one is cut to one character less.
constexpr size_t kBatchNameLimit = 12;

// What an upload has to announce: the notices are posted by the command that ran it.
struct UploadNotice {
    bool inAideRoom = true;  // else in the current room
    std::string text;
};

// Kinds: 0 plain text, 'X', 'Y', 'Z', or 'z' for a Zmodem batch. `name` is the command argument.
std::vector<UploadNotice> receiveUpload(Board& b, char kind, const std::string& name);

// The first free holding name "%04d%02d%02d.%03d" (today, counter 0..199) in `dir`, created empty;
// b.call.transfer.uploadPath names it. An empty File when all 200 are taken. Never overwrites.
File createUploadFile(Board& b, const std::string& dir);

// One value of a zupfiles.id line, taken from `line` at `pos` (moved past it); a value longer than
// `limit` is cut to limit - 1.
std::string readQuotedValue(const std::string& line, size_t& pos, size_t limit);

}  // namespace vlmr
