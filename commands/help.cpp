#include "commands/commandtables.h"
#include "commands/handlers.h"
#include "core/board.h"
#include "term/output.h"
#include "text/showfile.h"
#include "text/textresource.h"

namespace vlmr {

void helpCommand(Board& b, int code) {
    if (code == CMD_HELP) {
        b.call.menuArg.clear();
        endLine(b);
    }
    // showFile takes only a plain name: a topic with a path in it is a topic it has no file for.
    showFile(b, b.call.menuArg.empty() ? std::string("dohelp") : b.call.menuArg, FILE_HELP);
}

}  // namespace vlmr
