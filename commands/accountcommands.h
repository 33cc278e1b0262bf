// The account commands every logged-in caller has: changing his own login name and password.
#pragma once

namespace vlmr {

struct Board;

// Enter Login name: when the board allows it (cfg.flags2 CFG2_CHANGENAME), a new name that passes the
// name rule and belongs to nobody; the aides are told of the change. The record is written at logout.
void changeOwnName(Board& b);
// Enter Password: a new password that passes the password rule, typed twice; the record is saved.
void changeOwnPassword(Board& b);

}  // namespace vlmr
