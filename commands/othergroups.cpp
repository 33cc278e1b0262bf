#include "commands/accountcommands.h"
#include "commands/aidecommands.h"
#include "commands/calllogcommands.h"
#include "commands/entermessage.h"
#include "commands/filecommands.h"
#include "commands/handlers.h"
#include "commands/pickuser.h"
#include "commands/readmessages.h"
#include "core/board.h"
#include "core/textnumbers.h"
#include "extern/opendoor.h"
#include "term/output.h"
#include "text/commandcodes.h"
#include "text/textresource.h"

namespace vlmr {

void notAvailable(Board& b) {
    atLineStart(b);
    putLine(b, "That command is not available yet.");
}

// The groups below are served by the message, file and door commands; rooms and floors are in
// roomcommands.cpp, the aide commands in aidecommands.cpp.
// Codes of the Enter menu served by the account and room commands.

void enterCommand(Board& b, int code) {
    if (enterAccountCommand(b, code)) return;  // configuration and registration
    if (messageEnterCommand(b, code)) return;  // the message codes
    if (fileEnterCommand(b, code)) return;     // uploads
    switch (code) {
        case ENTER_PASSWORD: changeOwnPassword(b); break;
        case ENTER_ROOM: createRoom(b); break;
        case ENTER_LOGIN_NAME: changeOwnName(b); break;
        default: notAvailable(b); break;
    }
}
// Codes of the Read menu served here.

void readCommand(Board& b, int code) {
    switch (code) {
        case READ_CALLLOG: callLogCommand(b); break;
        case READ_STATUS: statusCommand(b); break;
        case READ_USERLOG:
            if (b.call.loggedIn)
                listUsers(b, "");
            else
                showText(b, TEXT_USER_LOG_NOT_LOGGED_IN);
            break;
        default:
            if (!messageReadCommand(b, code) && !fileReadCommand(b, code))
                notAvailable(b);  // the message codes; the others come later
            break;
    }
}
void doorCommand(Board& b, int) { openDoor(b); }

}  // namespace vlmr
