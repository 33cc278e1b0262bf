// The rule for the name of a new account. The board's account commands (a new caller, a changed
// name, the sysop's user edit, registrations) and vlmrcnfg's sysop account apply this one rule, so
// no account gets a name that the board would refuse.
#pragma once

#include <string>
#include <string_view>

namespace vlmr {

// Why `name` cannot name a new account; empty when it can. Refused: empty or longer than 19
// characters; anything but printable ASCII; "Sysop" anywhere (callers type that word to reach the
// sysop); the system's author word (the name of its notices); exactly "new"; an at sign (it addresses
// another system); digits only (a log number).
std::string nameProblem(std::string_view name);

inline bool nameOk(std::string_view name) { return nameProblem(name).empty(); }

}  // namespace vlmr
