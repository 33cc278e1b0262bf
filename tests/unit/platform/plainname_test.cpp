// Names that callers and texts pass in are looked up inside one directory: a name that could reach
// another is refused before anything is opened.
#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"

namespace vlmr {

TEST(PlainName, OnlyNamesThatStayInTheirDirectory) {
    struct Case {
        std::string name;
        bool plain;
    };
    const Case cases[] = {
        {"dohelp", true},
        {"file.txt", true},
        {"a b", true},
        {"x.", true},
        {"", false},
        {"../x", false},
        {"..", false},
        {"a..b", false},
        {"/etc/passwd", false},
        {"a/b", false},
        {"..\\x", false},
        {"a\\b", false},
        {"c:x", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPlainName(c.name), c.plain) << '"' << c.name << '"';
}

}  // namespace vlmr
