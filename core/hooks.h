// Calls from a lower subsystem up into a higher one (the line code showing the banner at the start of a
// call, writing call-log records, logging a user out), made through the board so that the subsystems
// link in layers. The program's entry fills them in; a tool or test fills in what it needs. An unset
// hook does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formats/calllogrecord.h"

namespace vlmr {

struct Board;

// How a logout ends: the call goes on (Stay), the caller leaves and the line is hung up (Leave), or
// the call goes on without the goodbye blurb and the call-log record (Quiet: an idle time-out or a
// used-up time limit, which hang up themselves).
enum class LogoutMode : uint8_t { Stay = 0, Leave = 1, Quiet = 2 };

struct BoardHooks {
    std::function<void(Board&)> showBanner;            // the greeting of a new call
    std::function<void(Board&, int number)> showText;  // a numbered text without arguments
    std::function<void(Board&, LogKind kind, const std::string& text)> writeCallLog;
    std::function<void(Board&, LogoutMode mode)> logout;  // log a logged-in user out
    std::function<void(Board&)> loginCommand;             // the login command of a forced login
    std::function<void(Board&)> sysopChat;                // the sysop's chat with the caller

    // --- terminal (term/): what the line and output code needs from the call log and the texts
    std::function<bool(Board&)> countCaller;  // callerNumber + 1 into the call log; false = write failed
    std::function<std::string(Board&, int number)> fetchText;  // a numbered text as a string (a fragment)
    std::function<void(Board&, uint8_t c)> transferPutChar;    // output packed into the running Xmodem/Ymodem send
    std::function<void(Board&)> checkRoomBuffer;               // the consistency check before each room prompt

    // --- menus (text/menu.h): the "?" help inside room and floor name arguments
    std::function<void(Board&)> listFloorNames;  // text 118, then each floor name as "%s  "
    std::function<void(Board&, const std::string& typed)> listMatchingRooms;  // rooms whose names hold `typed`

    // --- moving among rooms (rooms/roomnav.h) and login: the current room's information file, the part
    // new since the caller's last call (files/)
    std::function<void(Board&)> showNewRoomInfo;

    // --- the program's exit path (core/shutdown.cpp); set by the program's entry
    std::function<void(Board&, uint16_t code)> showCrashText;  // text 0 with the crash code
    std::function<void(Board&)> hangUp;                        // hang the caller's line up
    std::function<void(Board&, const std::string& s)> modemSendString;
    std::function<void(Board&)> saveMailRoutes;  // the mail routing table, at exit

    // --- network sessions (net/): the scheduler's check, made at the idle points (the key wait, the
    // command loop); a network system that announced itself on the caller's line (the session runs on
    // the line, the call ends after it); a connection accepted on a network listener (the session runs
    // on the socket `fd`, which the caller closes afterwards)
    std::function<void(Board&)> schedulerTick;
    std::function<void(Board&)> netCallerOnLine;
    std::function<void(Board&, int fd)> netConnection;
};

template <typename F, typename... Args>
void callHook(const F& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
}

}  // namespace vlmr
