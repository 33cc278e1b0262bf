/*
 * Rewrites the letter case of a text in place, in up to two passes. Sentence case comes first and
 * the CASE_WORDS spellings second, because the first pass would turn "IBM" in mid-sentence into
 * "ibm". One entry point counts letters to decide on the first pass, the other runs it always.
 */
#include "msgs/textcase.h"

#include <cctype>

#include "core/stringutil.h"

namespace vlmr {

namespace {

constexpr size_t kShoutLength = 25;
constexpr unsigned kShoutPercent = 75;

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isLetter(char c) { return isUpper(c) || isLower(c); }

void sentenceCase(std::string& text) {
    bool capitalNext = true;
    for (char& c : text) {
        if (c == '.' || c == '?' || c == '!') {
            capitalNext = true;
        } else if (isLetter(c)) {
            c = static_cast<char>(capitalNext ? std::toupper(static_cast<unsigned char>(c))
                                              : std::tolower(static_cast<unsigned char>(c)));
            // Digits and blanks leave the flag set, so "3 men" becomes "3 Men".
            capitalNext = false;
        }
    }
}

// A word boundary: the start or end of the text (NUL), a blank, a line end or punctuation, never '-'.
bool boundary(char c) {
    if (c == '-') return false;
    return c == '\0' || c == ' ' || c == '\n' || std::ispunct(static_cast<unsigned char>(c));
}

void fixCaseWords(std::string& text) {
    for (std::string_view word : CASE_WORDS) {
        size_t from = 0;
        for (;;) {
            size_t at = containsIgnoreCase(std::string_view(text).substr(from), word);
            if (at == std::string::npos) break;
            at += from;
            char before = at == 0 ? '\0' : text[at - 1];
            char after = at + word.size() < text.size() ? text[at + word.size()] : '\0';
            if (boundary(before) && boundary(after)) text.replace(at, word.size(), word);
            // The replacement is as long as the match, so the positions stay valid: in "an ibm pc"
            // the match is at 3 and the search goes on from 6.
            from = at + word.size();
        }
    }
}
}  // namespace

void fixTextCase(std::string& text) {
    unsigned upper = 0, lower = 0;
    for (char c : text) {
        upper += isUpper(c);
        lower += isLower(c);
    }
    // Testing lower == 0 first avoids a division by zero. The quotient is cut to a whole number:
    // 30 upper to 40 lower gives 75 and stays, 31 to 40 gives 77.
    if (text.size() > kShoutLength && (lower == 0 || upper * 100 / lower > kShoutPercent)) sentenceCase(text);
    fixCaseWords(text);
}

void toSentenceCase(std::string& text) {
    sentenceCase(text);
    fixCaseWords(text);
}

}  // namespace vlmr
