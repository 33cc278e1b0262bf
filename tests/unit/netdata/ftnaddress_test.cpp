// FTN addresses as the settings file and the packets write them: what is read, what is refused, and
// that what is read is written back the same.
#include <gtest/gtest.h>

#include "netdata/ftnaddress.h"

namespace vlmr {

TEST(FtnAddressTest, ReadAndWrittenBack) {
    struct Case {
        const char* text;
        FtnAddress want;
    };
    const Case cases[] = {
        {"2:292/854", {2, 292, 854, 0, ""}},
        {"1:1/0", {1, 1, 0, 0, ""}},
        {"2:292/854.3", {2, 292, 854, 3, ""}},
        {"21:1/100@fsxnet", {21, 1, 100, 0, "fsxnet"}},
        {"2:5020/1.65535@fidonet", {2, 5020, 1, 65535, "fidonet"}},
    };
    for (const auto& c : cases) {
        auto a = parseFtnAddress(c.text);
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(*a, c.want) << c.text;
        EXPECT_EQ(a->text(), c.text);
    }
    EXPECT_EQ(parseFtnAddress("21:1/100.0@fsxnet")->text(), "21:1/100@fsxnet");  // point 0 is the node
    EXPECT_EQ(parseFtnAddress("21:1/100@fsxnet")->text4d(), "21:1/100");
}

TEST(FtnAddressTest, Refused) {
    for (const char* text :
         {"", "2", "2:292", "2:292/", ":292/854", "0:292/854", "2:292/854.", "2:292/854 ", " 2:292/854", "2:292/65536",
          "2:-1/1", "2:+1/1", "2:292/854@", "2:292/854@a b", "2:292/854@a/../b", "2:292/854x", "123456:1/1"})
        EXPECT_FALSE(parseFtnAddress(text)) << '"' << text << '"';
}

TEST(FtnAddressTest, SameNodeIgnoresTheDomain) {
    EXPECT_TRUE(parseFtnAddress("2:292/854@fidonet")->sameNode(*parseFtnAddress("2:292/854")));
    EXPECT_FALSE(parseFtnAddress("2:292/854.1")->sameNode(*parseFtnAddress("2:292/854")));
}

}  // namespace vlmr
