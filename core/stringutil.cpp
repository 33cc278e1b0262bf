/*
 * Compares, searches and cleans up byte strings by ASCII rules alone, whatever the locale. The
 * case-blind tests rest on one letter-folding helper: the prefix, tail and substring tests cut out
 * a piece of equal length and hand it to equalsIgnoreCase, and keywordLookup builds on the prefix
 * test. No state is kept between calls, and the functions that change text return a new string.
 */
#include "core/stringutil.h"

namespace vlmr {

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

bool endsWithIgnoreCase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && equalsIgnoreCase(s.substr(s.size() - tail.size()), tail);
}

std::string toLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

// An exact match gets no preference: with the entries "read" and "reader", the word "read" fits
// both and gives none. A leading blank leaves an empty word, which gives none as well.
std::optional<size_t> keywordLookup(std::string_view word, const std::vector<std::string_view>& list) {
    size_t end = word.find(' ');
    if (end != std::string_view::npos) word = word.substr(0, end);
    if (word.size() >= 40 || word.empty()) return std::nullopt;
    std::optional<size_t> found;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!startsWithIgnoreCase(list[i], word)) continue;
        if (found) return std::nullopt;  // it abbreviates several
        found = i;
    }
    return found;
}

std::string normalizeSpaces(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        bool blank = static_cast<unsigned char>(c) < 0x20 || c == ' ';
        if (blank) {
            // A blank is added only after a non-blank, so at most one trailing blank is left to
            // remove at the end: " a   b " becomes "a b".
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// An empty `t` is found at 0, even in an empty `s`.
size_t containsIgnoreCase(std::string_view s, std::string_view t) {
    if (t.size() > s.size()) return std::string_view::npos;
    for (size_t i = 0; i + t.size() <= s.size(); ++i)
        if (equalsIgnoreCase(s.substr(i, t.size()), t)) return i;
    return std::string_view::npos;
}

std::string printable(std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        // char may be signed; taken as unsigned, 1Bh splits into 1 and 11 and gives \x1B. A
        // backslash in the text passes as it is.
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u <= 0x7E) {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        }
    }
    return out;
}

std::string capitaliseWords(std::string_view s) {
    std::string out(s);
    bool start = true;
    for (char& c : out) {
        if (start && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!start)
            c = lower(c);
        // A digit ends the word start too, so "3RD street" gives "3rd Street".
        start = c == ' ' || c == '.' || c == '?' || c == '!';
    }
    return out;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Bytes 80h to FEh count as storable.
bool isStorableChar(uint8_t c) { return c == '\n' || (c >= 0x20 && c != 0x7F && c != 0xFF); }

std::string storableText(std::string_view s, bool oneLine) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        auto c = static_cast<uint8_t>(ch);
        if (isStorableChar(c) && !(oneLine && c == '\n')) out.push_back(ch);
    }
    return out;
}

}  // namespace vlmr
