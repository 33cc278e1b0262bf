// The call-log kinds this subsystem writes through b.hooks.writeCallLog.
#pragma once

constexpr int LOG_CONNECT = 0;   // carrier detected / console session start; text = speed in 10 bps
constexpr int LOG_HUNG = 3;      // carrier loss, end of a fax call
constexpr int LOG_SLEEP = 4;     // input time-out
constexpr int LOG_EXCEEDED = 7;  // time limit used up
constexpr int LOG_FAX = 17;      // fax call in
constexpr int LOG_CALLERID = 18; // caller id text

// Reasons passed to b.hooks.logout.
constexpr int LOGOUT_DROPPED = 2;  // idle time-out or time limit
