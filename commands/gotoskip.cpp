/*
 * Moves the caller to another room for the goto and skip commands. Both end in enterRoom, where an
 * empty name stands for the next unread room and the Marking tells a goto from a skip. A skip also
 * flags the current room in roomtab before it moves on.
 */
#include <fmt/printf.h>

#include "commands/commandtables.h"
#include "commands/handlers.h"
#include "core/board.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "formats/roomrecord.h"
#include "rooms/roomnav.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

constexpr int kMailRoom = 1;

void gotoNextUnreadRoom(Board& b, Marking mode = Marking::Goto) { enterRoom(b, "", mode); }
void gotoNamedRoom(Board& b, const std::string& name, Marking mode = Marking::Goto) {
    // A name that is blank after normalizing does nothing here; passed on empty, it would act as a
    // goto to the next unread room.
    std::string typed = normalizeSpaces(name);
    if (!typed.empty()) enterRoom(b, typed, mode);
}

}  // namespace

void gotoCommand(Board& b, int code) {
    if (code == CMD_GOTO_MAIL) {
        endLine(b);
        if (b.call.curRoomNo == kMailRoom) {
            showText(b, TEXT_ALREADY_IN_MAIL);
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
    // A room number outside roomtab sets no flag, but the move still goes ahead.
    if (b.call.curRoomNo >= 0 && static_cast<size_t>(b.call.curRoomNo) < b.roomtab.size())
        b.roomtab[static_cast<size_t>(b.call.curRoomNo)].flags |= ROOM_SKIPPED;
    if (code == CMD_SKIP) {
        // Printed before the move, while roombuf still holds the room being left.
        printOut(b, " %s> Goto ", b.call.roombuf.name);
        gotoNextUnreadRoom(b, Marking::Skip);
    } else {
        gotoNamedRoom(b, b.call.menuArg, Marking::Skip);
    }
}

}  // namespace vlmr
