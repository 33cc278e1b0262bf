// The rule every account command applies to a new name (the password rule is core/password.h).
#pragma once

#include <string_view>

struct Board;

constexpr size_t kNameField = 20;      // names: at most 19 characters
constexpr size_t kPasswordField = 20;  // passwords as typed: at most 19 characters

// A name a new account may take: not containing "Sysop" or the system's author word (text 143), not
// "new", no at sign, not digits only (those are log numbers); and, since names also come from the
// command line and from files, at most 19 printable ASCII characters.
bool nameOk(Board& b, std::string_view name);

// The password rule is passwordOk of core/password.h.
