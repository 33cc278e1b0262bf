// The command handlers the dispatcher calls. Chat, help, goto, skip, terminate and login live in this
// folder; the other groups hand the code on to the subsystem that does the work.
#pragma once

#include <string>

namespace vlmr {

struct Board;

// chat.cpp
void chatCommand(Board& b);
void pageSysop(Board& b);
void chat(Board& b);

// help.cpp, gotoskip.cpp, terminate.cpp, login.cpp
void helpCommand(Board& b, int code);
void gotoCommand(Board& b, int code);
void skipCommand(Board& b, int code);
void terminateCommand(Board& b, int code);
void loginCommand(Board& b, int code);
// The name a login goes on with: "Sysop" (any case) means the sysop's account (users/userlog.h
// findSysop), cfg.sysopName when there is none; otherwise each word capitalised.
std::string loginNameFor(Board& b, const std::string& typed);

// othergroups.cpp: the groups of the other subsystems; roomcommands.cpp: room lists, ungoto, forget, floors
void enterCommand(Board& b, int code);
void readCommand(Board& b, int code);
void aideCommand(Board& b, int code);  // aidecommands.cpp
void floorCommand(Board& b, int code);
void roomListCommand(Board& b, int code);
void ungotoCommand(Board& b, int code);
void forgetCommand(Board& b, int code);
void doorCommand(Board& b, int code);

// account.cpp: the Enter commands of the caller's own account (Configuration, reGistration); false
// for the other Enter codes
bool enterAccountCommand(Board& b, int code);

// One line telling the caller that the command is not available yet.
void notAvailable(Board& b);

}  // namespace vlmr
