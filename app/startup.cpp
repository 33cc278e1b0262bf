#include <fmt/printf.h>

#include <memory>
#include <string>

#include "app/pending.h"
#include "app/program.h"
#include "calllog/calllog.h"
#include "core/board.h"
#include "core/calljournal.h"
#include "core/datafiles.h"
#include "core/exit.h"
#include "core/exitsignal.h"
#include "core/tablefile.h"
#include "netdata/routes.h"
#include "platform/filegroup.h"
#include "platform/portmap.h"
#include "rooms/boardcheck.h"
#include "rooms/floors.h"
#include "term/modem.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

// The caller's line of cfg.comPort, from the port map; none for port 0xFF. A port that does not open
// ends the run as a missing serial driver does, the operator told what is wrong with the line. With
// the network on, the map's binkp listeners are opened too (one that does not listen ends the run the
// same way).
void openTheLine(Board& b, std::unique_ptr<Line>& owner) {
    int port = b.cfg.comPort == kNoComPort ? -1 : b.cfg.comPort;
    const bool netOn = (b.netBlock.netFlags & NET_ON) != 0;
    PortMap map;
    if (Status loaded = port >= 0 || netOn ? loadPortMap(map) : Status{}; !loaded.ok()) {
        b.operatorMessage(loaded.message() + "\n");
        throw ProgramExit{2};
    }
    if (netOn) {
        if (Status listening = openNetListeners(map, b.netListeners); !listening.ok()) {
            b.operatorMessage(listening.message() + "\n");
            throw ProgramExit{2};
        }
    }
    if (port >= 0) {
        Status opened = openLine(port, map, {b.modcfg.ringString, b.modcfg.callerIdPrefix}, owner);
        if (!opened.ok()) {
            b.operatorMessage(opened.message() + "\n");
            throw ProgramExit{2};
        }
        b.line = owner.get();
        b.line->setBusyNotice([&b](const std::string& address) { journalBusy(b, address); });
    }
    if (!fossilPresent(b, port)) {
        std::string why = b.line ? b.line->error() : std::string();
        b.operatorMessage(fmt::sprintf("port %d: %s\n", port, why.empty() ? "the line does not come up" : why));
        throw ProgramExit{2};
    }
}

}  // namespace

void initialise(Board& b, std::unique_ptr<Line>& line) {
    installExitSignals(b);
    installHooks(b);

    // What a kill part-way through a write left: a group of files to put in place, a held table file.
    if (Status finished = finishFileGroup(); !finished.ok()) {
        b.operatorMessage(finished.message() + "\n");
        throw ProgramExit{2};
    }
    recoverHeldTables();
    b.holdTableFile = true;
    b.cfg.loadQuietly = 0;
    loadTablesOrExit(b, true);
    if (b.portOverride != -2) b.cfg.comPort = static_cast<uint8_t>(b.portOverride);
    b.holdFileName = b.cfg.comPort == kNoComPort ? std::string("hold.con") : fmt::sprintf("hold.%03d", b.cfg.comPort);

    openTheLine(b, line);
    if (!b.doorMode && b.line) resetModem(b);

    loadFloors(b);
    if (Status routes = loadRoutes(b); !routes.ok()) {
        b.operatorMessage(routes.message() + "\n");
        throw ProgramExit{2};
    }
    loadTexts(b);
    loadArchivers(b);
    loadDoors(b);
    // No multitasker to probe for: the key wait blocks in poll().

    openDataFiles(b);
    if (Status sound = checkBoardFiles(b); !sound.ok()) {
        b.operatorMessage(sound.message() + "\n");
        throw ProgramExit{2};
    }
    if (b.cfg.flags & CFG_CALLLOG) readCallerNumber(b);
    // Each poll entry's interval starts when the board comes up: its first check takes that minute.
    for (int i = 0; i < b.netBlock.pollEntries(); ++i) b.netBlock.netPollTable[i].lastRun = kPollNotYetRun;
    b.call.consoleMode = false;
    releaseHeldTables(b);  // the start is done: from here on the table file exists only while the board is down
}

}  // namespace vlmr
