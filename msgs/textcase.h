// The letter case of stored texts: shouted text is put into sentence case, and a few words keep their
// own spelling wherever they stand as words.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vlmr {

// Words whose letter case is fixed in every stored text.
constexpr std::array<std::string_view, 5> CASE_WORDS = {"I", "IBM", "BBS", "DEC", "Vellmor"};

// A text of more than 25 characters with no lower-case letter, or with more than three upper-case
// letters for every four lower-case ones, is rewritten in sentence case; then every CASE_WORDS word
// standing between blanks, punctuation or the ends of the text (but not joined by '-') gets its case.
void fixTextCase(std::string& text);

// Rewrites `text` in sentence case whatever its case (the first letter and each first letter after '.',
// '?' or '!' upper case, every other letter lower case), then gives the CASE_WORDS words their case.
void toSentenceCase(std::string& text);

}  // namespace vlmr
