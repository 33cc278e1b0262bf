// The sysop's editing of one account: privileges, limits, credits, name and password, on a scratch
// record that reaches the user log only when the sysop confirms it.
#pragma once

#include "formats/userrecord.h"

namespace vlmr {

struct Board;

// The "User edit: " menu on `rec` (the account in `slot`, found at call.foundLogTabIdx). Quit edit
// with "Confirm" writes it, its name and its logtab flags; otherwise nothing of the edit is kept.
// Returns true when the record was written.
bool editUser(Board& b, int slot, UserRecord& rec);

// The account on two lines: name, password set or not, birthday, credits and time limit; then the
// privileges. The password itself is never shown.
void showUser(Board& b, const UserRecord& rec);

}  // namespace vlmr
