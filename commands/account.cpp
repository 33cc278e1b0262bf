#include "commands/configure.h"
#include "commands/handlers.h"
#include "commands/registration.h"
#include "core/board.h"
#include "term/output.h"

namespace {
constexpr int CMD_ENTER_CONFIGURATION = 42;
constexpr int CMD_ENTER_REGISTRATION = 55;
}  // namespace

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
