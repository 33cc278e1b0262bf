// The file arguments of M_FILE, M_GET, M_GOT and M_SKIP, and the plain names received files get.
#include <gtest/gtest.h>

#include "net/binkpfileargs.h"

namespace vlmr {
namespace {

TEST(BinkpFileArgs, ParseAndWrite) {
    auto a = parseFileArgs("my\\x20file.zip 1234 1700000000 100", true);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "my file.zip");
    EXPECT_EQ(a->size, 1234);
    EXPECT_EQ(a->time, 1700000000);
    EXPECT_EQ(a->offset, 100);
    EXPECT_EQ(fileArgsText(*a, true), "my\\x20file.zip 1234 1700000000 100");
    EXPECT_EQ(fileArgsText(*a, false), "my\\x20file.zip 1234 1700000000");
    EXPECT_TRUE(parseFileArgs("a 1 2 0 extra", true));  // binkp/1.1's words after the offset
    for (const char* bad : {"a 1 2", "a -1 2 0", "a 1 2 5", "a x 2 0", "", "a 1 2 0x"})
        EXPECT_FALSE(parseFileArgs(bad, true)) << bad;
    EXPECT_TRUE(parseFileArgs("a 1 2", false));
}

TEST(BinkpFileArgs, PlainReceivedNames) {
    struct Case {
        const char* given;
        const char* plain;
    };
    const Case cases[] = {
        {"0000fff1.pkt", "0000fff1.pkt"},
        {"../../x", "x"},
        {"/etc/passwd", "passwd"},
        {"dir\\sub\\name.zip", "name.zip"},
        {"..", ""},
        {".", ""},
        {"a/..", ""},
        {".hidden", ""},
        {"a/", ""},
        {"bell\x07", ""},
        {"del\x7f", ""},
        {"line\nbreak", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(plainReceivedName(c.given), c.plain) << c.given;
    EXPECT_EQ(unescapeBinkpName("a\\x2f..\\x2fb"), "a/../b");  // an escaped slash is a slash too
    EXPECT_EQ(plainReceivedName(unescapeBinkpName("a\\x2f..\\x2fb")), "b");
}

}  // namespace
}  // namespace vlmr
