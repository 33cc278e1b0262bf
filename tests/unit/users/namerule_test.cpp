// The name rule of new accounts, the one the board's account commands and vlmrcnfg's sysop account
// share: each refused name comes with the reason the tool prints.
#include <gtest/gtest.h>

#include "users/namerule.h"

namespace vlmr {

TEST(NameRule, NewAccountNames) {
    struct Case {
        const char* name;
        const char* reason;  // a word of the reason; nullptr = accepted
    };
    const Case cases[] = {
        {"Ann Lee", nullptr},
        {"Sysop", "Sysop"},
        {"The sYsOp", "Sysop"},  // "Sysop" anywhere, any case
        {"Sam Sysop", "Sysop"},
        {"Vellmor Fan", "Vellmor"},  // the author word of the notices
        {"my vellmor", "Vellmor"},
        {"new", "new"},  // exactly "new" ...
        {"New", "new"},
        {"Newton", nullptr},  // ... not a name that starts with it
        {"ann@home", "@"},    // an at sign
        {"1234", "digits"},   // digits only: a log number
        {"R2D2", nullptr},
        {"Ann\x01Lee", "printable"},       // a control character
        {"Jos\xe9", "printable"},          // an 8-bit byte
        {"Abcdefghijklmnopqrs", nullptr},  // 19 characters
        {"Abcdefghijklmnopqrst", "longer"},
        {"", "empty"},
    };
    for (const Case& c : cases) {
        std::string why = nameProblem(c.name);
        EXPECT_EQ(nameOk(c.name), c.reason == nullptr) << c.name;
        if (c.reason) { EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why; }
    }
}

}  // namespace vlmr
