// Help and blurb files: plain text lines with expansion codes and the margin directives, shown
// through the output formatter; the caller may stop them with the stop key.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace vlmr {

struct Board;

constexpr int FILE_PATH = 0;   // `name` is a complete path
constexpr int FILE_HELP = 1;   // "<name>.hlp" in cfg.helpDir
constexpr int FILE_BLURB = 2;  // "<name>.blb" in cfg.blurbDir

// Shows the file; one that is missing, not a plain file, or damaged (larger than a text file is, or
// holding bytes no text holds, such as NULs) is shown as missing, and the damage is told the operator.
void showFile(Board& b, std::string_view name, int kind);

// The whole of a help or blurb file when it is one: text of at most 4 MiB without NULs or other
// control bytes but tab, line ends, form feed, bell, backspace, escape and the end-of-file mark.
Status readShowableFile(const std::string& path, std::string& text);

// The help topics whose names start with `typed`, each with its description from the help
// directory's description file ("dir.dir"); the main help file is left out.
void listHelpTopics(Board& b, std::string_view typed);

}  // namespace vlmr
