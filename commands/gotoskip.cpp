#include <fmt/printf.h>

#include "commands/commandtables.h"
#include "commands/handlers.h"
#include "core/board.h"
#include "formats/roomrecord.h"
#include "term/output.h"
#include "text/textresource.h"

namespace {

constexpr int kMailRoom = 1;

// Moving between rooms belongs to the room navigation commands.
void gotoNextUnreadRoom(Board& b) { notAvailable(b); }
void gotoNamedRoom(Board& b, const std::string&) { notAvailable(b); }

}  // namespace

void gotoCommand(Board& b, int code) {
    if (code == CMD_GOTO_MAIL) {
        endLine(b);
        if (b.call.curRoomNo == kMailRoom) {
            showText(b, 127);
        } else {
            gotoNamedRoom(b, "mail");
        }
    } else if (code == CMD_GOTO_NEXT) {
        gotoNextUnreadRoom(b);
    } else {
        gotoNamedRoom(b, b.call.menuArg);
    }
}

void skipCommand(Board& b, int code) {
    b.call.outputState = OUT_PRIORITY;
    if (b.call.curRoomNo >= 0 && static_cast<size_t>(b.call.curRoomNo) < b.roomtab.size())
        b.roomtab[static_cast<size_t>(b.call.curRoomNo)].flags |= ROOM_SKIPPED;
    if (code == CMD_SKIP) {
        printOut(b, " %s> Goto ", b.call.roombuf.name);
        gotoNextUnreadRoom(b);
    } else {
        gotoNamedRoom(b, b.call.menuArg);
    }
}
