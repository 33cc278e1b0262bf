/*
 * Routes the two account menu codes to the configuration and registration dialogues, each begun at
 * the start of a line. False means the code is not one of these and nothing was done.
 */
#include "commands/configure.h"
#include "commands/handlers.h"
#include "commands/registration.h"
#include "core/board.h"
#include "term/output.h"
#include "text/commandcodes.h"

namespace vlmr {

namespace {}  // namespace

bool enterAccountCommand(Board& b, int code) {
    switch (code) {
        case CMD_ENTER_CONFIGURATION:
            atLineStart(b);
            configure(b);
            return true;
        case CMD_ENTER_REGISTRATION:
            atLineStart(b);
            registrationCommand(b);
            return true;
        default: return false;
    }
}

}  // namespace vlmr
