// Help and blurb files: plain text lines with expansion codes and the margin directives, shown
// through the output formatter; the caller may stop them with the stop key.
#pragma once

#include <string_view>

struct Board;

constexpr int FILE_PATH = 0;   // `name` is a complete path
constexpr int FILE_HELP = 1;   // "<name>.hlp" in cfg.helpDir
constexpr int FILE_BLURB = 2;  // "<name>.blb" in cfg.blurbDir

void showFile(Board& b, std::string_view name, int kind);

// The help topics whose names start with `typed`, each with its description from the help
// directory's description file ("dir.dir"); the main help file is left out.
void listHelpTopics(Board& b, std::string_view typed);
