// Who may use and who sees a row of a key table (core/keytable.h).
#pragma once

#include "text/keytable.h"

namespace vlmr {

struct Board;

constexpr uint8_t KEY_CONTROL_L = 0x0C;

// A capital-letter key with KEY_SYSOP_ONLY is for sysops; a capital letter without it for aides and
// for the room aides of the current room; "!" for callers who use floors. Every other row is open.
bool menuRowUsable(const Board& b, const KeyRow& row);

// The row appears in the "?" list: usable, with a label, and not a control key.
bool menuRowListed(const Board& b, const KeyRow& row);

// Control-L (the sysop menu) works for sysops and at the local console.
bool controlLAllowed(const Board& b);

// The row of `table` that the key `c` (folded to lower case) chooses for this caller, or null.
const KeyRow* findMenuRow(const Board& b, const KeyRow* table, int c);

}  // namespace vlmr
