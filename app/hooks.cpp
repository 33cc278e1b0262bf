#include "app/pending.h"
#include "app/program.h"
#include "calllog/calllog.h"
#include "commands/commandtables.h"
#include "commands/handlers.h"
#include "commands/login.h"
#include "core/board.h"
#include "core/textnumbers.h"
#include "files/listing.h"
#include "files/xmodem.h"
#include "net/netsession.h"
#include "net/scheduler.h"
#include "netdata/routes.h"
#include "rooms/floors.h"
#include "rooms/roomfile.h"
#include "rooms/roomlists.h"
#include "term/modem.h"
#include "text/textresource.h"

namespace vlmr {

void installHooks(Board& b) {
    BoardHooks& h = b.hooks;
    h.showBanner = [](Board& x) {
        refuseThrottledCaller(x);  // an address with too many wrong passwords hears no prompt at all
        showBanner(x);
    };
    h.showText = [](Board& x, int n) { showText(x, n); };
    h.writeCallLog = [](Board& x, LogKind kind, const std::string& text) { writeCallLog(x, kind, text); };
    h.loginCommand = [](Board& x) { loginCommand(x, CMD_LOGIN); };
    h.sysopChat = [](Board& x) { chat(x); };
    h.countCaller = [](Board& x) {
        countCaller(x);
        return true;
    };
    h.fetchText = [](Board& x, int n) { return fetchText(x, n); };
    h.showCrashText = [](Board& x, uint16_t code) { showText(x, TEXT_CRASH, code); };
    h.hangUp = [](Board& x) { hangUp(x); };
    h.modemSendString = [](Board& x, const std::string& s) { modemSendString(x, s); };
    h.saveMailRoutes = [](Board& x) {
        if (Status saved = saveRoutes(x, true); !saved.ok()) x.operatorMessage(saved.message() + "\n");
    };
    h.checkRoomBuffer = [](Board& x) { checkRoomBuffer(x); };
    // --- accounts and rooms
    h.logout = [](Board& x, LogoutMode mode) { logout(x, mode); };
    h.listFloorNames = [](Board& x) { listFloorNames(x); };
    h.listMatchingRooms = [](Board& x, const std::string& typed) { listMatchingRooms(x, false, typed); };
    // --- files: the new part of a directory room's information file on arrival
    h.showNewRoomInfo = [](Board& x) {
        if ((x.call.roombuf.flags & ROOM_DIRECTORY) && !x.call.roombuf.infoName.empty()) showInfoFile(x, false);
    };
    // --- messages read by Xmodem and Ymodem: the output goes into the running send
    h.transferPutChar = [](Board& x, uint8_t c) { queueOutputByte(x, c); };
    // --- network sessions: the scheduler at the idle points, a system calling on the line or a listener
    h.schedulerTick = [](Board& x) { schedulerTick(x); };
    h.netCallerOnLine = [](Board& x) { answerNetCaller(x); };
    h.netConnection = [](Board& x, int fd) { answerNetConnection(x, fd); };
}

}  // namespace vlmr
