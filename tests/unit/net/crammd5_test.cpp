// CRAM-MD5 as binkp uses it, against the published HMAC-MD5 test vectors and a challenge as binkd
// sends it.
#include <gtest/gtest.h>

#include "net/crammd5.h"

namespace vlmr {
namespace {

std::vector<uint8_t> textBytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(CramMd5, KnownDigests) {
    // RFC 2104's second vector: key "Jefe", data "what do ya want for nothing?"
    EXPECT_EQ(cramResponse("Jefe", textBytes("what do ya want for nothing?")),
              "CRAM-MD5-750c783e6ab0b503eaa86e310a5db738");
    // RFC 2195's example: the password "tanstaaftanstaaf" over the challenge text
    EXPECT_EQ(cramResponse("tanstaaftanstaaf", textBytes("<1896.697170952@postoffice.reston.mci.net>")),
              "CRAM-MD5-b913a602c7eda7a495b4e6e7334d3890");
}

TEST(CramMd5, ResponseCheck) {
    auto challenge = *hexBytes("9fba45180fe19f757afd4e2e19a80b9c");
    std::string good = cramResponse("Sesame", challenge);
    EXPECT_TRUE(cramResponseMatches(good, "Sesame", challenge));
    std::string upper = good;
    for (size_t i = kCramOption.size(); i < upper.size(); ++i) upper[i] = static_cast<char>(toupper(upper[i]));
    EXPECT_TRUE(cramResponseMatches(upper, "Sesame", challenge));  // hex digits in either case
    EXPECT_FALSE(cramResponseMatches(good, "sesame", challenge));
    EXPECT_FALSE(cramResponseMatches(good.substr(0, good.size() - 1), "Sesame", challenge));
    EXPECT_FALSE(cramResponseMatches("Sesame", "Sesame", challenge));  // the password itself proves nothing
    auto other = challenge;
    other[0] ^= 1;
    EXPECT_FALSE(cramResponseMatches(good, "Sesame", other));
}

TEST(CramMd5, ChallengeOffered) {
    EXPECT_EQ(hexText(*cramChallengeOffered("NR CRAM-MD5-0a1B")), "0a1b");
    EXPECT_EQ(hexText(*cramChallengeOffered("CRAM-MD5-00ff EXTCMD")), "00ff");
    EXPECT_FALSE(cramChallengeOffered("NR ND"));
    EXPECT_FALSE(cramChallengeOffered("CRAM-MD5-abc"));  // odd length
    EXPECT_FALSE(cramChallengeOffered("CRAM-MD5-zz"));
    EXPECT_EQ(cramChallenge().size(), 16u);
    EXPECT_NE(cramChallenge(), cramChallenge());
}

}  // namespace
}  // namespace vlmr
