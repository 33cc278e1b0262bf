// The archiver table VLMRARC.SYS, read once at start-up, and the archive listing it serves.
#pragma once

#include <string>

namespace vlmr {

struct Board;

constexpr const char* kArchiverFile = "VLMRARC.SYS";

// Reads cfg.archiverCount records into b.arctab (nothing to read when the count is 0); a missing file
// crashes with 0x800, a short one with 0x802.
void loadArchiverTable(Board& b);

// The lister's command and arguments for `path`: the entry of its extension (ignoring case), the first
// "~" of the template replaced by the path. False (with the text number in `text`) when there is none:
// 110 no lister; with 50 (no "~") or 51 (too long) the template is used unchanged and the result is true.
bool archiverCommand(const Board& b, const std::string& name, const std::string& path, std::string& program,
                     std::string& arguments, int& text);

}  // namespace vlmr
