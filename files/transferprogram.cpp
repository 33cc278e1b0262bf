/*
 * Builds the command for the outside transfer program, finds the program and runs it on the
 * caller's line. The line is tidied afterwards, before the exit code goes back.
 */
#include "files/transferprogram.h"

#include <fmt/printf.h>
#include <unistd.h>

#include "core/board.h"
#include "extern/linerelay.h"
#include "files/lineio.h"
#include "platform/process.h"
#include "term/carrier.h"
#include "term/modem.h"

namespace vlmr {

std::string transferProgramPath(const std::string& dszPath) {
    if (dszPath.find('/') != std::string::npos) return dszPath;
    std::string beside = ownProgramDirectory() + dszPath;
    if (access(beside.c_str(), X_OK) == 0) return beside;
    return dszPath;
}

int runTransferProgram(Board& b, const std::string& commandText, const std::string& directory) {
    if (commandText.empty()) return -1;
    ProcessSpec spec;
    spec.args = {transferProgramPath(b.dszPath.value), commandText};
    spec.directory = directory;
    spec.quietErrors = true;
    int code = runWithLine(b, spec, OnCancel::StopOutput);
    // The carrier is tested before settling, so no time is spent waiting for a caller who has
    // gone.
    if (b.call.online && !haveCarrier(b)) carrierLost(b);  // the caller hung up during the transfer
    // A negative code means the program never ran, so there is nothing left over to drop.
    if (code >= 0) lineSettleAfterTransfer(b);
    return code;
}

std::string formatTransferCommand(const std::string& format, int port, const std::string& path) {
    try {
        // The format is known only at run time, so a mismatch shows up as an exception here.
        return path.empty() ? fmt::sprintf(format, port) : fmt::sprintf(format, port, path);
    } catch (const fmt::format_error&) { return ""; }
}

}  // namespace vlmr
