#include "core/shutdown.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include "core/board.h"
#include "core/calljournal.h"
#include "core/datafiles.h"
#include "core/exit.h"
#include "core/exitsignal.h"
#include "core/tablefile.h"
#include "platform/line.h"

namespace vlmr {

int signedPortNumber(const Board& b) { return static_cast<int8_t>(b.cfg.comPort); }

std::string crashFileName(const Board& b) { return fmt::sprintf("crash.%03d", signedPortNumber(b)); }

std::string roomCheckFileName(const Board& b) { return fmt::sprintf("crash%d.foo", signedPortNumber(b)); }

const char* exitReason(int code) {
    switch (code) {
        case 1: return "time";
        case 3: return "Sysop";
        case 4: return "remote sysop";
        default: return "External";
    }
}

namespace {

// The caller's keys held in the audit file's buffer go to the file before any other step of the way
// out is tried.
void writeCallersKeys(Board& b) {
    if (b.call.auditFile) std::fflush(b.call.auditFile.get());
}

}  // namespace

void crashSteps(Board& b, uint16_t code) {
    writeCallersKeys(b);
    b.call.outputState = OUT_PRIORITY;
    // Text 0 may be the text that is missing, and before the text resource is loaded there is none.
    if ((code >> 8) == 0x07) {
        b.operatorMessage("Crash! Check VLMRTEXT.SYS!\n");
    } else if (b.hooks.showCrashText && !b.texts.empty()) {
        try {
            b.hooks.showCrashText(b, code);
        } catch (const CrashRequest&) { b.operatorMessage(fmt::format("Crash {:x}\n", code)); } catch (...) {
            // the line dropped while the message went out; the crash goes on
        }
    } else {
        b.operatorMessage(fmt::format("Crash {:x}\n", code));
    }

    File f = openFile(crashFileName(b), "wt", Share::None);
    if (f) {
        f.write(fmt::format("{:x}", code));
        f.close();
    }

    // A start that crashes adds its crash file and changes nothing else: the call log gets no record,
    // and the exit puts the table file back.
    if (b.tableFileHeld) return;
    if (code != CRASH_CALLLOG_WRITE) {
        try {
            callHook(b.hooks.writeCallLog, b, LogKind::Exit, std::string("crash"));
        } catch (const CrashRequest&) {
            // the call log failed as well; the crash file already tells what happened first
        }
    }
}

int shutdownSteps(Board& b, int code) {
    writeCallersKeys(b);
    clearExitSignal(b);
    const bool started = !b.tableFileHeld;  // a start that did not get done writes none of the board's files
    // Each step runs even when an earlier one failed: a crash on the way turns the exit into code 2 and
    // the remaining steps follow the crash's path; a dropped line only ends that step.
    auto step = [&](const std::function<void()>& action) {
        try {
            action();
        } catch (const ProgramExit&) {
            throw;  // ends at once, as everywhere
        } catch (const CrashRequest& e) {
            File f = openFile(crashFileName(b), "wt", Share::None);
            if (f) f.write(fmt::format("{:x}", e.code));
            b.operatorMessage(fmt::format("Crash {:x} during exit\n", e.code));
            code = 2;
        } catch (const ShutdownRequest&) {
            // already on the way out
        } catch (...) {
            // the caller's line went away during this step (a lost carrier); the exit goes on
        }
    };

    // A caller still on: his call's line, with his name, before the logout takes it.
    if (b.call.online) noteCallEnd(b, CallEnd::BoardStopped);
    journalCallDone(b);
    step([&] { callHook(b.hooks.logout, b, LogoutMode::Stay); });
    step([&] {
        if (b.call.online) {
            callHook(b.hooks.hangUp, b);
        } else if (b.line) {
            callHook(b.hooks.modemSendString, b, b.modcfg.onHookString);
            delayTenths(b.clock, 5);
        }
    });
    step([&] {
        if (!b.doorMode && b.line) {
            b.line->setDtr(false);
            b.line->deinit();
        }
    });
    step([&] {
        if ((b.cfg.flags & CFG_CALLLOG) && code != 2 && started)
            callHook(b.hooks.writeCallLog, b, LogKind::Exit, std::string(exitReason(code)));
    });
    step([&] { closeDataFiles(b); });
    step([&] {
        if (!started) {
            restoreHeldTables(b);  // the table file is put back as it was
        } else if (code != 2) {
            clearEventMarks(b.eventtab, EVENT_STATUS_BITS);
            // A failed write has told the operator; the previous table file stays whole.
            (void)writeTables(b, true);
        } else {
            b.nettab.clear();
            b.usernames.clear();
        }
    });
    step([&] {
        // As the table file: a crash, a failed start (code 2) or a start that never finished leaves the
        // route file as it is; every change of the routes has written it already.
        if (started && code != 2) callHook(b.hooks.saveMailRoutes, b);
    });
    b.texts.clear();
    return code;
}

int runExitPath(Board& b, const std::function<void()>& body) {
    int code = 2;
    try {
        try {
            body();
            code = shutdownSteps(b, b.exitCode);
        } catch (const ShutdownRequest& e) { code = shutdownSteps(b, e.code); } catch (const CrashRequest& e) {
            crashSteps(b, e.code);
            code = shutdownSteps(b, 2);
        }
    } catch (const ProgramExit& e) { code = e.code; }
    restoreHeldTables(b);  // an exit before the start was done, on any path
    return code;
}

}  // namespace vlmr
