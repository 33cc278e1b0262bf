/*
 * Takes the board from its command line to its exit. runBoard works inside runExitPath: it locks
 * the directory, initialises and enters mainLoop. There commandLoop handles one key at a time
 * until quitRequested is set or CarrierLost unwinds it, after which the session is reset for the
 * next caller.
 */
#include <memory>
#include <string>

#include "app/pending.h"
#include "app/program.h"
#include "calllog/calllog.h"
#include "commands/commandtables.h"
#include "commands/dispatch.h"
#include "commands/sysopmenu.h"
#include "core/board.h"
#include "core/commandline.h"
#include "core/exit.h"
#include "core/shutdown.h"
#include "platform/line.h"
#include "platform/runlock.h"
#include "term/carrier.h"
#include "term/modem.h"
#include "text/menu.h"

namespace vlmr {

namespace {

// A door run: the caller is already on the line when the board starts, or the run is local.
void startDoorCall(Board& b) {
    if (haveCarrier(b)) {
        startCall(b);
    } else {
        modemSendString(b, b.modcfg.offHookString);
        b.call.curUser.screenWidth = 80;
        writeCallLog(b, LogKind::Carrier, "");
        b.call.consoleMode = true;
    }
    if (!b.loginName.empty()) autoLogin(b, b.loginName, b.loginPassword);
}

void commandLoop(Board& b) {
    while (!b.quitRequested) {
        callHook(b.hooks.schedulerTick, b);
        int code = menuKey(b, nullptr, nullptr, mainCommands());
        b.call.outputState = OUT_NORMAL;
        // Code 0 carries no command; going round again gives the scheduler its turn and tests
        // quitRequested.
        if (code == 0) continue;
        if (code == CMD_SYSOP_MENU) {
            sysopMenu(b);
        } else {
            dispatch(b, code);
        }
    }
}

}  // namespace

void mainLoop(Board& b) {
    showBanner(b);
    b.call.snoopOff = (b.cfg.flags3 & CFG3_SNOOPOFF) != 0;
    writeCallLog(b, LogKind::BroughtUp, "");

    bool doorCallStarted = false;
    for (;;) {
        try {
            // Stands inside the try, so a carrier lost during the door call's start or automatic
            // login is caught below too.
            if (b.doorMode && !doorCallStarted) {
                doorCallStarted = true;
                startDoorCall(b);
            }
            commandLoop(b);
            shutdown(b.exitCode);
        } catch (const CarrierLost&) {
            // Back at the main loop's jump target: the call is over.
            if (b.doorMode) shutdown(0);
            resetSession(b);
        }
    }
}

int runBoard(Board& b, int argc, const char* const* argv) {
    // Both live outside the lambda, so the lock stays held and the line stays open until
    // runExitPath has returned.
    RunLock runLock;
    std::unique_ptr<Line> line;
    return runExitPath(b, [&] {
        parseCommandLine(b, argc, argv);
        if (!runLock.acquire(".")) {
            b.operatorMessage("A board is already running in this directory\n");
            throw ProgramExit{2};
        }
        initialise(b, line);
        mainLoop(b);
    });
}

}  // namespace vlmr
