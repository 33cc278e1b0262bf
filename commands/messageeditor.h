// The line editor of messages: typing with its editing keys and word wrap on the screen, the limits
// and the bell, and the "Entry cmd: " menu after the typing (save, abort, continue, hold, insert a
// paragraph, print, replace a string).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vlmr {

struct Board;

constexpr size_t kBellAt = 8112;  // the bell sounds once when the text grows past this length

// What the editor ends with.
enum class EditResult { Nothing = 0, Save = 1, Held = 3 };

// Types curMsg's text on from what it holds (a held, replied-to or forwarded text): with `escapeEnds`
// Escape ends the typing, else an empty line does (Escape then asks "Abort"). Nothing when it was
// aborted or holds only blanks.
EditResult editMessage(Board& b, bool escapeEnds);

// Replaces the first occurrence of `pattern` (ignoring case) in the part of `text` from `from` on;
// that part may hold `capacity` characters. Text 50 when there is none, text 51 when the result
// would not fit (nothing changed). True when replaced.
bool replaceFirst(Board& b, std::string& text, size_t from, size_t capacity, std::string_view pattern,
                  std::string_view replacement);

}  // namespace vlmr
