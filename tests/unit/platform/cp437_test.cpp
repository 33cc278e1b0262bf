// Code page 437 and UTF-8: every byte value both ways, against the code page as the standard
// character tables give it (written here as the characters themselves).
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace vlmr {

namespace {

// 0x80 to 0xFF as they show on a PC, the last one the no-break space.
const std::string kHighHalf =
    "ÇüéâäàåçêëèïîìÄÅ"
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    "áíóúñÑªº¿⌐¬½¼¡«»"
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩"
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

// The UTF-8 characters of `s`, one string each.
std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        auto lead = static_cast<uint8_t>(s[i]);
        size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

std::string fromUtf8(const std::string& in) {
    Utf8Reader r;
    std::string out;
    for (char c : in) {
        int b = r.take(static_cast<uint8_t>(c));
        if (b >= 0) out += static_cast<char>(b);
    }
    return out;
}

}  // namespace

TEST(Cp437, EveryByteValueBothWays) {
    std::vector<std::string> high = characters(kHighHalf);
    ASSERT_EQ(high.size(), 128u);
    for (int byte = 0; byte < 256; ++byte) {
        std::string expected = byte < 0x80 ? std::string(1, static_cast<char>(byte)) : high[byte - 0x80];
        std::string out;
        appendUtf8(out, static_cast<uint8_t>(byte));
        EXPECT_EQ(out, expected) << "byte " << byte;
        EXPECT_LE(out.size(), kMaxUtf8PerByte);
        // And back, also when the character's bytes arrive one read at a time (the reader is fed
        // bytewise anyway: one reader for the whole table keeps no state between characters).
        EXPECT_EQ(fromUtf8(expected), std::string(1, static_cast<char>(byte))) << "byte " << byte;
    }
    // All of it in one piece, as a help file would go out.
    std::string all, allOut;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    for (char c : all) appendUtf8(allOut, static_cast<uint8_t>(c));
    EXPECT_EQ(fromUtf8(allOut), all);
}

TEST(Cp437, CharactersWithoutABoardByteAndBrokenUtf8) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"accented name", "Zoë Müller", "Zo\x89 M\x81ller"},
        {"box corner", "╔═╗", "\xC9\xCD\xBB"},
        {"no form in the code page: euro, CJK, emoji", "€中😀x", "???x"},
        {"C1 control has no form", "\xC2\x85", "?"},
        {"stray continuation bytes dropped",
         "a\x80\xBF"
         "b",
         "ab"},
        {"lead byte cut off by ASCII: dropped, the ASCII kept", "\xC3z", "z"},
        {"overlong slash is not UTF-8", "\xC0\xAF/", "/"},
        {"surrogate is not UTF-8", "\xED\xA0\x80!", "!"},
        {"bytes that cannot begin a character",
         "\xF8\xFF\xFE"
         "k",
         "k"},
        {"past U+10FFFF",
         "\xF4\x90\x80\x80"
         "q",
         "q"},
    };
    for (const Case& c : cases) EXPECT_EQ(fromUtf8(c.in), c.out) << c.name;
}

TEST(Cp437, ACharacterSplitOverReadsIsOneByte) {
    Utf8Reader r;
    EXPECT_EQ(r.take(0xE2), -1);
    EXPECT_EQ(r.take(0x95), -1);
    EXPECT_EQ(r.take(0x94), 0xC9) << "╔ arrived in three pieces";
    EXPECT_EQ(r.take(0xC3), -1);
    r.reset();
    EXPECT_EQ(r.take(0xAB), -1) << "after a reset a continuation byte begins nothing";
    EXPECT_EQ(r.take('A'), 'A');
}

}  // namespace vlmr
