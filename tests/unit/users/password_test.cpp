// Password hashes in the 19 characters of a record's password field.
#include <gtest/gtest.h>

#include "core/password.h"

namespace vlmr {

TEST(Password, HashFitsTheFieldAndIsSalted) {
    std::string h1 = hashPassword("Tulip42"), h2 = hashPassword("Tulip42");
    EXPECT_EQ(h1.size(), kPasswordFieldChars);
    EXPECT_TRUE(isPasswordHash(h1));
    EXPECT_NE(h1, h2) << "two hashes of one password differ by their salt";
    EXPECT_EQ(h1.find("ulip"), std::string::npos);
    EXPECT_EQ(hashPassword(""), "") << "no password stays no password";
}

TEST(Password, ChecksAgainstEachKindOfStoredValue) {
    const std::string hash = hashPassword("Tulip42");
    struct Case {
        std::string stored, typed;
        bool match, rehash;
    } cases[] = {
        {hash, "Tulip42", true, false},
        {hash, "tULIP42", true, false},  // compared without regard to case
        {hash, "Tulip43", false, false},
        {hash, "", false, false},
        {"Tulip42", "TULIP42", true, true},  // clear text from an older file: used, then replaced
        {"Tulip42", "Tulip4", false, false},
        {"", "", true, false},  // an empty field takes an empty answer only
        {"", "x", false, false},
        {"$short", "$short", true, true},  // looks like a marker but is no hash: clear text
    };
    for (const Case& c : cases) {
        PasswordCheck r = checkPassword(c.stored, c.typed);
        EXPECT_EQ(r.match, c.match) << c.stored << " / " << c.typed;
        EXPECT_EQ(r.needsRehash, c.rehash) << c.stored << " / " << c.typed;
    }
}

}  // namespace vlmr
