// The sysop's menu ("Sysop fn: "), reached with control-L at the console or by a sysop: accounts,
// luring, the room access list, registrations, the chat, snoop and network switches, modem mode and
// leaving the program.
#pragma once

namespace vlmr {

struct Board;

// The menu, repeated until Quit back, eXit or Modem mode. With cfg.flags2 CFG2_SYSOPMENU it stays
// closed (nothing shown) to anyone but a logged-in sysop.
void sysopMenu(Board& b);

// "Kill account": the account chosen is cleared; a logged-in caller is logged out first.
void killAccount(Board& b);
// "lIst users in room": the accounts whose access entry for the room chosen is its current id.
void listUsersInRoom(Board& b);

}  // namespace vlmr
