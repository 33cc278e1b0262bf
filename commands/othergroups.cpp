#include "commands/calllogcommands.h"
#include "commands/entermessage.h"
#include "commands/filecommands.h"
#include "commands/handlers.h"
#include "commands/pickuser.h"
#include "commands/readmessages.h"
#include "core/board.h"
#include "term/output.h"
#include "text/textresource.h"

void notAvailable(Board& b) {
    atLineStart(b);
    putLine(b, "That command is not available yet.");
}

// The groups below are served by the message, file, aide and door commands; rooms and floors are in
// roomcommands.cpp.
void enterCommand(Board& b, int code) {
    if (enterAccountCommand(b, code)) return;  // configuration and registration
    if (messageEnterCommand(b, code)) return;  // the message codes
    if (fileEnterCommand(b, code)) return;     // uploads
    notAvailable(b);
}
// Codes of the Read menu served here.
constexpr int READ_STATUS = 85;
constexpr int READ_CALLLOG = 89;
constexpr int READ_USERLOG = 94;

void readCommand(Board& b, int code) {
    switch (code) {
        case READ_CALLLOG: callLogCommand(b); break;
        case READ_STATUS: statusCommand(b); break;
        case READ_USERLOG:
            if (b.call.loggedIn)
                listUsers(b, "");
            else
                showText(b, 37);
            break;
        default:
            if (!messageReadCommand(b, code) && !fileReadCommand(b, code)) notAvailable(b);  // the message codes; the others come later
            break;
    }
}
void aideCommand(Board& b, int) { notAvailable(b); }
void doorCommand(Board& b, int) { notAvailable(b); }
