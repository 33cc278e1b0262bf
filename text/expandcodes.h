// The expansion codes of texts, help and blurb lines and outside-program command lines:
//   ~~ a tilde; ~NAME~ the environment variable NAME (upper-cased; nothing when unset)
//   @@ @n @# @b   an at sign; the caller's name, number of calls, birthday (month/day)
//   $$ $: $; $d $# $t $n $i $s $%NAME%   a dollar; the current directory, the same ending in a
//   separator; date and time; the caller number; system, node, node id and sysop names; the
//   environment variable NAME.
// Code letters are compared in lower case; any other character after @ or $ stays as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vlmr {

struct Board;

// `s` with its codes replaced, for showing or running as it stands.
std::string expandCodes(Board& b, std::string_view s);

// The words of an outside program's argument text with its codes replaced: the text is split at
// blanks (double quotes group them) and what each code stands for stays inside the word it stands in,
// so that a caller's name (@n) is always one argument, never several, whatever blanks it holds.
std::vector<std::string> expandWords(Board& b, std::string_view s);

// False when `s` holds none of the characters that start a code or escape: it expands to itself.
bool mayHoldCodes(std::string_view s);

// `s` with its codes replaced, for use as a printf format: every '%' that a code brings in (a user
// name, a directory, an environment value) is doubled, so that the formatter prints it as it stands
// and never takes it for a conversion.
std::string expandCodesForFormat(Board& b, std::string_view s);

// `s` with each code replaced by the single character `mark` and the escapes (~~ $$ @@) by what they
// stand for: what the formatter will see of the text's own wording, for checking its conversions.
std::string maskCodes(std::string_view s, char mark);

// `n` with commas between groups of three digits (1234567 gives "1,234,567").
std::string withCommas(long long n);

}  // namespace vlmr
