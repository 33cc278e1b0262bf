// What an account's name and password must be like: the rules every account command applies to a new
// name or a password a caller chooses.
#pragma once

#include <string_view>

// A name is refused when it contains "Sysop" or the board's own author name (ignoring case), is "new",
// holds an at sign, or is all digits (it would be read as a log number).
bool nameOk(std::string_view name);
// A password a caller chooses: at least 6 characters, at least one letter and one digit.
bool passwordOk(std::string_view password);
// Shortest password the sysop may give an account (the account is asked for a better one at login).
constexpr size_t kMinSysopSetPassword = 4;
