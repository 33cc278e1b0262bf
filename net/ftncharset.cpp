/*
 * Brings a message text into the board's character set by the first word of its CHRS value. UTF-8
 * is decoded to code points and Latin-1 bytes are taken as code points, and both then go through
 * the same table lookup.
 */
#include "net/ftncharset.h"

#include <cstdint>

#include "core/stringutil.h"
#include "platform/cp437.h"

namespace vlmr {

namespace {

// The board's byte for a character of the text, '?' for one code page 437 has not.
char cp437Of(uint32_t c) {
    int byte = unicodeToCp437(static_cast<char32_t>(c));
    return byte < 0 ? '?' : static_cast<char>(byte);
}

std::string fromUtf8(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        // The lead byte gives the length; 0 marks a byte that cannot start a character. C3 A9 has
        // length 2 and gives (3 << 6) | 0x29 = E9.
        const size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        uint32_t c = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
        bool ok = len != 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const auto cont = static_cast<uint8_t>(s[i + k]);
            ok = (cont & 0xC0) == 0x80;
            c = (c << 6) | (cont & 0x3Fu);
        }
        out.push_back(ok ? cp437Of(c) : '?');
        i += ok ? len : 1;
    }
    return out;
}

std::string fromLatin1(std::string_view s) {
    std::string out;
    for (char ch : s) out.push_back(cp437Of(static_cast<uint8_t>(ch)));
    return out;
}

}  // namespace

std::string toCp437(std::string_view text, std::string_view chrs) {
    const std::string_view id = chrs.substr(0, chrs.find(' '));
    if (equalsIgnoreCase(id, "UTF-8")) return fromUtf8(text);
    if (equalsIgnoreCase(id, "LATIN-1") || equalsIgnoreCase(id, "ISO-8859-1")) return fromLatin1(text);
    return std::string(text);
}

}  // namespace vlmr
