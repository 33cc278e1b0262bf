// vellmor: the board. Runs in its board directory (the current directory); see app/program.h.
#include <cstdlib>
#include <cstring>

#include "app/program.h"
#include "core/board.h"
#include "core/exitsignal.h"
#include "platform/file.h"
#include "platform/terminalconsole.h"

using namespace vlmr;

namespace {

// Headless (no terminal, as under a service manager), the console's copy of the calls would go to
// standard error, which then is a journal that others may read; it holds what callers read and write,
// private mail included. It goes there only when the sysop sets VLMR_CONSOLE_COPY=1; operator messages
// and the call journal go there always.
bool consoleCopyWanted() {
    const char* v = std::getenv("VLMR_CONSOLE_COPY");
    return v && std::strcmp(v, "1") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    restrictNewFiles();
    Board b;
    // The ending signals are the board's own (an orderly exit); the console's settings come back
    // when it is destroyed on the way out.
    installExitSignals(b);
    TerminalConsole console(0, 1, true);
    if (!console.headless() || consoleCopyWanted()) b.console = &console;
    return runBoard(b, argc, argv);
}
