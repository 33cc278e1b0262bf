// Choosing an account by name at a prompt, and the list of account names.
#pragma once

#include <string_view>

#include "formats/userrecord.h"

namespace vlmr {

struct Board;

// Asks "who" and finds the account: a unique part of a name will do, "?" (after a part of a name or
// alone) lists the names that fit. Returns the slot with its record in `rec`, -1 for an empty answer
// or -3 when the caller aborted.
int pickUser(Board& b, UserRecord& rec);

// The names of the accounts in use, most recent caller first, separated by ", "; with `part` only those
// that contain it, ignoring case. Text 102 when no name fits.
void listUsers(Board& b, std::string_view part);

}  // namespace vlmr
