// The single-key menus: every command prompt of the board. The caller presses one key; the board
// echoes the row's label so the screen reads as a sentence, and descends into a sub-menu, reads a
// short argument (left in b.call.menuArg) or returns the row's code.
#pragma once

#include "text/keytable.h"

namespace vlmr {

struct Board;

// The command code chosen from `table` (0 for none). `hint` is the line shown above the prompt to
// non-experts (null: text 133; empty: nothing); `prompt` the prompt text (null: the room prompt).
int menuKey(Board& b, const char* hint, const char* prompt, const KeyRow* table);

void showPrompt(Board& b, const char* hint, const char* prompt);

// The "?" list of a table.
void listMenu(Board& b, const KeyRow* table);

// Codes whose argument answers "?" with help of its own.
bool argumentHelpable(int code);
// The help for the argument of `code` after the caller typed "?" (the typed text is b.call.menuArg).
void argumentHelp(Board& b, int code);

}  // namespace vlmr
