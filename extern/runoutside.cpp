#include "extern/runoutside.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/datafiles.h"
#include "core/exit.h"
#include "core/stringutil.h"
#include "core/tablefile.h"
#include "extern/linerelay.h"
#include "platform/process.h"
#include "term/carrier.h"
#include "term/modem.h"
#include "term/output.h"
#include "text/expandcodes.h"

namespace vlmr {

namespace {

constexpr size_t kMaxDirectoryText = 128;
constexpr size_t kMaxProgramText = 125;
constexpr size_t kMaxArgumentText = 128;

std::string commandProcessor() {
    const char* comspec = std::getenv("COMSPEC");
    return comspec && *comspec ? comspec : "/bin/sh";
}

// The argument list: for the command processor "/c TEXT" becomes "-c" "TEXT"; any other program gets
// the text split into words, what each expansion code stands for staying inside its word, so that
// what a caller controls (his name) is one argument and never adds words, options or commands.
std::vector<std::string> argumentList(Board& b, bool viaShell, const std::string& program,
                                      std::string_view argumentText, const std::string& args) {
    std::vector<std::string> list{program};
    if (viaShell) {
        if (startsWithIgnoreCase(args, "/c ")) {
            list.push_back("-c");
            list.push_back(args.substr(3));
        } else if (!args.empty()) {
            list.push_back("-c");
            list.push_back(args);
        }
        return list;
    }
    for (auto& w : expandWords(b, argumentText)) list.push_back(std::move(w));
    return list;
}

}  // namespace

int runOutside(Board& b, std::string_view directory, std::string_view program, std::string_view arguments,
               uint8_t flags, int stdioFd) {
    bool viaShell = equalsIgnoreCase(program, kComspec);
    std::string dir = expandCodes(b, directory);
    std::string prog = viaShell ? commandProcessor() : expandCodes(b, program);
    std::string args = expandCodes(b, arguments);
    if (dir.size() > kMaxDirectoryText || args.size() > kMaxArgumentText) crash(CRASH_RUN_TEXT_TOO_LONG);
    if (prog.size() > kMaxProgramText) crash(CRASH_RUN_PROGRAM_TOO_LONG);

    const bool withLine = stdioFd < 0 && runGetsLine(b, flags);
    if (withLine && b.cfg.redirectorKind > 1) crash(CRASH_REDIRECTOR_KIND);

    // The program may change the data files, so the tables on disk must be current while it runs; when
    // they cannot be written (a full disk, a read-only directory) the program is not started, since
    // the tables read back afterwards would be missing or old.
    if (flags & RUN_SAVE_TABLES) {
        if (Status saved = writeTables(b, false); !saved.ok()) {
            printOut(b, "Not run: the tables cannot be saved first (%s)\n", saved.message());
            return kNotRun;
        }
    }
    closeDataFiles(b);

    ProcessSpec spec;
    spec.args = argumentList(b, viaShell, prog, arguments, args);
    // The child changes to the program's directory; the board never leaves its own.
    spec.directory = dir;
    // What the board closed for the program it takes back, also when the caller hangs up while it runs:
    // the end of the call writes the call log and the user log.
    bool takenBack = false;
    std::function<void()> takeBack = [&] {
        if (takenBack) return;
        takenBack = true;
        if (flags & RUN_SAVE_TABLES) loadTablesOrExit(b, true);
        openDataFiles(b);
    };
    spec.stdioFd = stdioFd;
    int result;
    try {
        if (withLine) {
            result = runWithLine(b, spec, OnCancel::Relay, takeBack);
        } else {
            Process p = startProcess(spec);
            result = p.pid < 0 ? -p.error : waitProcess(p);
        }
    } catch (...) {
        takeBack();
        throw;
    }

    if (b.call.online) setLineRate(b, b.call.lineRate10);
    takeBack();
    if (result < 0) printOut(b, "run err %d for %s %s\n", -result, prog, args);
    if (flags & RUN_MODEM_RESET) resetModem(b);
    return result;
}

bool runGetsLine(const Board& b, uint8_t flags) {
    return b.call.online && b.call.echoMode != ECHO_CONSOLE && (flags & RUN_REDIRECT) && !b.call.consoleMode;
}

bool outsideProgramsAllowed(const Board& b) { return b.call.consoleMode || (b.cfg.flags3 & CFG3_OUTSIDEFROMLINE) != 0; }

}  // namespace vlmr
