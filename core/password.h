// Passwords of users and private rooms, kept in their 20-byte record fields as a salted Argon2id hash.
//
// A stored field is one of:
//   ""                     no password;
//   "$" + 18 characters    a hash: 8 characters of salt (48 bits) and 10 of the derived key (60 bits),
//                          in the crypt alphabet "./0-9A-Za-z"; '$' also names the hash parameters;
//   anything else          a clear-text password from an older file.
// Passwords are compared without regard to case, so the lower-cased password is what gets hashed.
#pragma once

#include <string>
#include <string_view>

namespace vlmr {

constexpr size_t kPasswordFieldChars = 19;  // the field is 20 bytes with its NUL

struct PasswordCheck {
    bool match = false;        // the typed password is the stored one
    bool needsRehash = false;  // it matched a clear-text value: store hashPassword(typed) in its place
};

// The field value for `clear`: its hash, or "" for an empty password.
std::string hashPassword(std::string_view clear);

// Checks a typed password against a stored field. An empty field matches only an empty answer; a
// clear-text field is compared ignoring case and asks to be replaced when it matched.
PasswordCheck checkPassword(std::string_view stored, std::string_view typed);

// True when the field holds a hash made by hashPassword.
bool isPasswordHash(std::string_view stored);

// The password rule of every account: at least 6 characters, a letter and a digit among them, and no
// more than the field holds.
bool passwordOk(std::string_view password);

}  // namespace vlmr
