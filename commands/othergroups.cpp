#include "commands/handlers.h"
#include "core/board.h"
#include "term/output.h"

void notAvailable(Board& b) {
    atLineStart(b);
    putLine(b, "That command is not available yet.");
}

// The groups below are served by the message, file, room, floor, aide and door commands.
void enterCommand(Board& b, int) { notAvailable(b); }
void readCommand(Board& b, int) { notAvailable(b); }
void aideCommand(Board& b, int) { notAvailable(b); }
void floorCommand(Board& b, int) { notAvailable(b); }
void roomListCommand(Board& b, int) { notAvailable(b); }
void ungotoCommand(Board& b, int) { notAvailable(b); }
void forgetCommand(Board& b, int) { notAvailable(b); }
void doorCommand(Board& b, int) { notAvailable(b); }
