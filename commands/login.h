// Callers with accounts: the login dialogue, new users, the terminal questions of a first call, the
// per-call time limit and the greetings of the first minutes, and the logout in its three modes.
#pragma once

#include <string>

#include "core/hooks.h"

namespace vlmr {

struct Board;

// The whole login for a typed name: a known account's password (three wrong ones hang a modem call
// up), or, for a name not in the log, a new account (open board) or the questionnaire (closed board).
void login(Board& b, const std::string& name);
// The account-making dialogue for `name`, not yet in the log.
void newUser(Board& b, const std::string& name);
// The terminal questions of a new account (the Configure menu for an expert), the Lobby notice and
// the welcome mail.
void newUserSetup(Board& b);
// Ends a login: Stay keeps the call, Leave says goodbye and ends it, Quiet keeps the call without the
// goodbye and the call-log record (an idle time-out or a used-up limit hangs up itself).
void logout(Board& b, LogoutMode mode);
// Mark 0 of both bases at their newest numbers, and the caller's record written to the user log.
void saveCaller(Board& b);

// Where the call comes from: the network address of a telnet caller, else the caller id of the call
// (empty at the console).
std::string callerAddress(const Board& b);

// A call from an address that gave too many wrong passwords lately: a short text, the operator told,
// the line hung up; the call ends (CarrierLost). Otherwise returns at once.
void refuseThrottledCaller(Board& b);

}  // namespace vlmr
