// Small string routines shared by every subsystem.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlmr {

// Looks the first word of `word` (up to a blank) up as a case-blind prefix of the entries of `list`.
// Returns the index of the only entry it abbreviates; none for an empty word, a word of 40 characters
// or more, a word that abbreviates no entry or several.
std::optional<size_t> keywordLookup(std::string_view word, const std::vector<std::string_view>& list);

// Control characters become blanks, leading and trailing blanks go, runs of blanks become one.
std::string normalizeSpaces(std::string_view s);

// Position of `t` inside `s` ignoring case, or npos.
size_t containsIgnoreCase(std::string_view s, std::string_view t);

bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view s, std::string_view prefix);
bool endsWithIgnoreCase(std::string_view s, std::string_view tail);
std::string toLowerAscii(std::string_view s);
// `s` with every byte outside 20h..7Eh written as \xNN: safe to show whatever a damaged file holds.
std::string printable(std::string_view s);

// The one rule for text that callers store or that is shown from names callers chose, the line
// editor's: characters of code 32 and up, and the line feed that ends a line. No other control
// character (escape among them: it would drive the terminals of the readers and of the console), no
// DEL, no FFh.
bool isStorableChar(uint8_t c);
// `s` with only the characters isStorableChar allows; with `oneLine` the line feeds go too (a name, a
// description, a line of a list).
std::string storableText(std::string_view s, bool oneLine = false);

// The first letter of each word upper case, the other letters lower case; a word starts after a
// blank, ".", "?" or "!" (names at login, questionnaire answers).
std::string capitaliseWords(std::string_view s);

// True for a non-empty text of the digits 0..9 only.
bool allDigits(std::string_view s);

}  // namespace vlmr
