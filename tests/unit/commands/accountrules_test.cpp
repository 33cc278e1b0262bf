// The password rule of new accounts (the name rule is tested with the user log).
#include <gtest/gtest.h>

#include "core/password.h"

namespace vlmr {

TEST(AccountRules, Passwords) {
    struct Case {
        const char* password;
        bool ok;
    };
    const Case cases[] = {
        {"abc123", true},
        {"ab12c", false},     // six characters at least
        {"abcdefgh", false},  // a digit
        {"12345678", false},  // a letter
        {"PINE7CONE", true},
        {"7 cone", true},
        {"", false},
        {"abcdefghij12345678", true},
        {"abcdefghij123456789", true},
        {"abcdefghij1234567890", false},  // the field
    };
    for (const Case& c : cases) EXPECT_EQ(passwordOk(c.password), c.ok) << c.password;
}

}  // namespace vlmr
