// What a menu waits for after a label, told to the callers who get the menu's hint line: the keys of a
// sub-menu (shown until the next key, then rubbed out, so that the labels still read as a sentence)
// and what an argument wants (shown after the label, before what the caller types).
#pragma once

#include <string>

#include "text/keytable.h"

namespace vlmr {

struct Board;

// Codes whose argument is a file name (of a directory room).
bool isFileNameArgument(int code);

// The keys of `table` this caller may use, as "(F/K/M)".
std::string subMenuKeysHint(const Board& b, const KeyRow* table);

// What the argument of `code` wants, shown after its label; empty when the label says enough.
std::string argumentPrompt(int code);

}  // namespace vlmr
