// The name and password rules of new accounts.
#include <gtest/gtest.h>

#include "commands/accountrules.h"
#include "core/password.h"
#include "core/board.h"
#include "core/password.h"

TEST(AccountRules, Names) {
    Board b;
    b.texts.assign(148, "");
    b.texts[143] = "Vellmor";  // the system's author name
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {
        {"Ann Lee", true},
        {"Sysop", false},
        {"The sYsOp", false},    // "Sysop" anywhere, any case
        {"Vellmor Fan", false},  // the author word
        {"my vellmor", false},
        {"new", false},  // exactly "new" ...
        {"New", false},
        {"Newton", true},     // ... not a name that starts with it
        {"ann@home", false},  // an at sign
        {"1234", false},      // digits only: a log number
        {"R2D2", true},
        {"Ann\x01Lee", false},          // a control character
        {"Jos\xe9", false},             // an 8-bit byte
        {"Abcdefghijklmnopqrs", true},  // 19 characters
        {"Abcdefghijklmnopqrst", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(nameOk(b, c.name), c.ok) << c.name;
}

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
