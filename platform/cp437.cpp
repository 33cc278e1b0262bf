#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vlmr {

namespace {

// Code page 437 from 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The same pairs ordered by character, for the way back.
using Pair = std::pair<char16_t, uint8_t>;
constexpr std::array<Pair, 128> kByCharacter = [] {
    std::array<Pair, 128> pairs{};
    for (size_t i = 0; i < kHigh.size(); ++i) pairs[i] = {kHigh[i], static_cast<uint8_t>(0x80 + i)};
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}();

// The UTF-8 of each byte from 0x80, with its length in the last place.
constexpr std::array<std::array<char, 4>, 128> kEncoded = [] {
    std::array<std::array<char, 4>, 128> out{};
    for (size_t i = 0; i < kHigh.size(); ++i) {
        char32_t c = kHigh[i];
        auto& e = out[i];
        if (c < 0x800) {
            e = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0, 2};
        } else {
            e = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (c & 0x3F)), 3};
        }
    }
    return out;
}();

}  // namespace

char32_t cp437ToUnicode(uint8_t byte) { return byte < 0x80 ? byte : kHigh[byte - 0x80]; }

int unicodeToCp437(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    if (c > 0xFFFF) return -1;
    auto it = std::lower_bound(kByCharacter.begin(), kByCharacter.end(), Pair{static_cast<char16_t>(c), 0});
    return it != kByCharacter.end() && it->first == c ? it->second : -1;
}

void appendUtf8(std::string& out, uint8_t byte) {
    if (byte < 0x80) {
        out += static_cast<char>(byte);
        return;
    }
    const auto& e = kEncoded[byte - 0x80];
    out.append(e.data(), static_cast<size_t>(e[3]));
}

int Utf8Reader::take(uint8_t in) {
    if (left_ > 0) {
        if ((in & 0xC0) == 0x80) {
            code_ = code_ << 6 | (in & 0x3F);
            if (--left_ > 0) return -1;
            // Too short a form, a surrogate or past the last character: not UTF-8.
            if (code_ < least_ || (code_ >= 0xD800 && code_ <= 0xDFFF) || code_ > 0x10FFFF) return -1;
            int byte = unicodeToCp437(code_);
            return byte < 0 ? '?' : byte;
        }
        left_ = 0;  // the character broke off: it is dropped, and this byte begins afresh
    }
    if (in < 0x80) return in;
    if ((in & 0xE0) == 0xC0) {
        code_ = in & 0x1F, least_ = 0x80, left_ = 1;
    } else if ((in & 0xF0) == 0xE0) {
        code_ = in & 0x0F, least_ = 0x800, left_ = 2;
    } else if ((in & 0xF8) == 0xF0) {
        code_ = in & 0x07, least_ = 0x10000, left_ = 3;
    }
    return -1;  // a lead byte, or a byte that cannot begin a character (dropped)
}

}  // namespace vlmr
