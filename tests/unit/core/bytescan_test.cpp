// The word-at-a-time byte tests against the byte-by-byte answer: every byte value in every place of a
// word, beside neighbours that are themselves at the edges (0, 0x7F, 0x80, 0xFF), and random words.
#include "core/bytescan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vlmr {

namespace {

uint8_t byteOf(uint64_t w, int i) { return static_cast<uint8_t>(w >> (8 * i)); }

void expectLikeBytes(uint64_t w) {
    bool below15 = false, below32 = false, is7F = false, plusOneBelow15 = false;
    uint64_t plusOne = eachBytePlusOne(w);
    for (int i = 0; i < 8; ++i) {
        uint8_t b = byteOf(w, i);
        below15 |= b < 15;
        below32 |= b < 0x20;
        is7F |= b == 0x7F;
        ASSERT_EQ(byteOf(plusOne, i), static_cast<uint8_t>(b + 1)) << std::hex << w;
        plusOneBelow15 |= static_cast<uint8_t>(b + 1) < 15;
    }
    ASSERT_EQ(anyByteBelow(w, 15), below15) << std::hex << w;
    ASSERT_EQ(anyByteBelow(w, 0x20), below32) << std::hex << w;
    ASSERT_EQ(anyByteIs(w, 0x7F), is7F) << std::hex << w;
    ASSERT_EQ(anyByteBelow(plusOne, 15), plusOneBelow15) << std::hex << w;
}

TEST(ByteScan, WordTestsAgreeWithTheBytes) {
    for (uint64_t fill : {0x4141414141414141ULL, 0ULL, 0x7F7F7F7F7F7F7F7FULL, 0x8080808080808080ULL, ~0ULL}) {
        for (int place = 0; place < 8; ++place) {
            for (uint64_t v = 0; v < 256; ++v) {
                uint64_t w = (fill & ~(0xFFULL << (8 * place))) | (v << (8 * place));
                expectLikeBytes(w);
            }
        }
    }
    std::mt19937_64 rng(8);
    for (int i = 0; i < 100000; ++i) expectLikeBytes(rng());
}

// wordAt takes exactly the eight bytes from its place: a low byte counts there, not beside it.
TEST(ByteScan, WordAtTakesTheEightBytesFromItsPlace) {
    for (size_t low = 0; low < 16; ++low) {
        std::string s(16, 'x');
        s[low] = '\n';
        for (size_t at = 0; at + 8 <= s.size(); ++at)
            EXPECT_EQ(anyByteBelow(wordAt(s, at), 0x20), low >= at && low < at + 8) << low << " " << at;
    }
}

}  // namespace

}  // namespace vlmr
