// vellmor: the board. Runs in its board directory (the current directory); see app/program.h.
#include "app/program.h"
#include "core/board.h"
#include "core/exitsignal.h"
#include "platform/file.h"
#include "platform/terminalconsole.h"

int main(int argc, char** argv) {
    restrictNewFiles();
    Board b;
    // The ending signals are the board's own (an orderly exit); the console's settings come back
    // when it is destroyed on the way out.
    installExitSignals(b);
    TerminalConsole console(0, 1, true);
    b.console = &console;
    return runBoard(b, argc, argv);
}
