/*
 * Sends a command code to the handler that owns it. dispatch() first lets the line refuse a
 * transfer, then asks commandGroup() for the group and calls that group's handler, passing on the
 * code where the group has more than one. The groups rest on plain number ranges, so the codes in
 * the tables and the ranges here have to agree.
 */
#include "commands/dispatch.h"

#include "commands/handlers.h"
#include "core/board.h"
#include "core/exit.h"
#include "platform/line.h"
#include "term/output.h"
#include "text/commandcodes.h"

namespace vlmr {

namespace {

// The commands that run a transfer protocol: messages and files sent or received by Xmodem, Ymodem
// or Zmodem.
bool runsProtocol(int code) {
    // File transfers are listed one by one, while the message readings fall into two ranges. Ascii
    // uploads are left out, since they need no protocol.
    switch (code) {
        case ENTER_XMODEM:
        case ENTER_YMODEM:
        case ENTER_NET_XMODEM:
        case ENTER_NET_YMODEM:
        case ENTER_LOCAL_XMODEM:
        case ENTER_LOCAL_YMODEM:
        case ENTER_XMODEM_FILE:
        case ENTER_YMODEM_FILE:
        case ENTER_ZMODEM_FILE:
        case ENTER_ZMODEM_BATCH:
        case READ_XMODEM_1K_FILE:
        case READ_XMODEM_FILE:
        case READ_YMODEM_FILE:
        case READ_ZMODEM_FILE: return true;
        default:
            return (code >= READ_XMODEM_FIRST && code <= READ_XMODEM_LAST) ||
                   (code >= READ_YMODEM_FIRST && code <= READ_YMODEM_LAST);
    }
}

// A line that cannot carry a transfer (the web page) says so instead of starting one.
bool transferRefused(Board& b, int code) {
    // Without a line nothing is refused. An empty text from transferRefusal() means that the line
    // can carry the transfer.
    if (!b.line || !runsProtocol(code)) return false;
    std::string refusal = b.line->transferRefusal();
    if (refusal.empty()) return false;
    atLineStart(b);
    putLine(b, refusal);
    return true;
}

}  // namespace

// The ranges are tested first and single codes after them. Code 85 gives Read and 121 gives Floor,
// although it lies outside the main floor range; 119 fits nowhere and gives None.
CommandGroup commandGroup(int code) {
    if (code >= 40 && code <= 79) return CommandGroup::Enter;
    if ((code >= 80 && code <= 109) || (code >= 190 && code <= 209)) return CommandGroup::Read;
    if (code >= 110 && code <= 118) return CommandGroup::Aide;
    if (code == 121 || (code >= 130 && code <= 149)) return CommandGroup::Floor;
    switch (code) {
        case 1: return CommandGroup::Chat;
        case 2:
        case 3:
        case 10: return CommandGroup::Goto;
        case 4:
        case 5: return CommandGroup::Help;
        case 6:
        case 7:
        case 19: return CommandGroup::RoomList;
        case 8:
        case 9: return CommandGroup::Login;
        case 11:
        case 12: return CommandGroup::Skip;
        case 13:
        case 14:
        case 15: return CommandGroup::Terminate;
        case 16: return CommandGroup::Ungoto;
        case 17:
        case 18: return CommandGroup::Forget;
        case 22: return CommandGroup::Door;
        default: return CommandGroup::None;
    }
}

void dispatch(Board& b, int code) {
    // A refused transfer counts as done: the caller has seen the reason, and no handler may start
    // the protocol.
    if (transferRefused(b, code)) return;
    switch (commandGroup(code)) {
        case CommandGroup::Enter: enterCommand(b, code); break;
        case CommandGroup::Read: readCommand(b, code); break;
        case CommandGroup::Aide: aideCommand(b, code); break;
        case CommandGroup::Floor: floorCommand(b, code); break;
        case CommandGroup::Chat: chatCommand(b); break;
        case CommandGroup::Goto: gotoCommand(b, code); break;
        case CommandGroup::Help: helpCommand(b, code); break;
        case CommandGroup::RoomList: roomListCommand(b, code); break;
        case CommandGroup::Login: loginCommand(b, code); break;
        case CommandGroup::Skip: skipCommand(b, code); break;
        case CommandGroup::Terminate: terminateCommand(b, code); break;
        case CommandGroup::Ungoto: ungotoCommand(b, code); break;
        case CommandGroup::Forget: forgetCommand(b, code); break;
        case CommandGroup::Door: doorCommand(b, code); break;
        // A code without a group means that the tables and the ranges disagree, which is an error
        // in the program and not in what the caller typed.
        case CommandGroup::None: crash(CRASH_NO_HANDLER);
    }
}

}  // namespace vlmr
