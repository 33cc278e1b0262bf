#include "commands/commandtables.h"
#include "commands/handlers.h"
#include "core/board.h"
#include "core/exit.h"
#include "core/textnumbers.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/modem.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

// Log-out with the caller leaving: without the account code to do it, the call still ends: the line
// is hung up (or the console given back), and the key wait then ends the call.
void logoutAndLeave(Board& b) {
    if (b.hooks.logout) {
        b.hooks.logout(b, LogoutMode::Leave);
    } else if (b.call.consoleMode) {
        leaveConsoleMode(b);
    } else {
        hangUp(b);
    }
}

}  // namespace

void terminateCommand(Board& b, int code) {
    if (code == CMD_TERMINATE_STAY || code == CMD_TERMINATE_QUIT) endLine(b);
    if (b.call.messageHeld) {  // a message put on hold in the editor
        showText(b, TEXT_HELD_AT_TERMINATE);
        code = CMD_TERMINATE;
    }
    if (code == CMD_TERMINATE && askYesNo(b, false, "Confirm") != 1) return;
    if (code == CMD_TERMINATE_STAY) {
        callHook(b.hooks.logout, b, LogoutMode::Stay);
    } else {
        logoutAndLeave(b);
    }
    if (b.doorMode) shutdown(0);
}

}  // namespace vlmr
