/*
 * Builds three layers on openFile: safeOpen retries while errno says EAGAIN, openUnbuffered adds
 * the buffering choice, and openSysFile turns a failure into an operator message and a shutdown.
 */
#include "core/fileopen.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "core/board.h"
#include "core/exit.h"
#include "core/exitsignal.h"
#include "core/timer.h"

namespace vlmr {

namespace {
constexpr int kOpenAttempts = 15;
}

File safeOpen(Clock& clock, const std::string& name, std::string_view mode, Share share) {
    for (int attempt = 1;; ++attempt) {
        File f = openFile(name, mode, share);
        // The last attempt returns without a pause, so 15 attempts hold at most 14 waits of ten
        // tenths of a second.
        if (f || errno != EAGAIN || attempt == kOpenAttempts) return f;
        // Another open holds the file: worth waiting for, unless the board has been told to end.
        if (exitSignalPending()) throw ShutdownRequest{kSignalExitCode};
        delayTenths(clock, 10);
        errno = EAGAIN;
    }
}

File openUnbuffered(Clock& clock, const std::string& name, std::string_view mode, Share share) {
    File f = safeOpen(clock, name, mode, share);
    // setvbuf has to come before any read or write on the stream.
    if (f) setvbuf(f.get(), nullptr, _IONBF, 0);
    return f;
}

File openSysFile(Board& board, const std::string& name) {
    File f = openUnbuffered(board.clock, name, "r+b", Share::DenyNone);
    if (!f) {
        // errno is saved first, because formatting and printing may change it.
        int why = errno;
        board.operatorMessage(why == ENOENT ? fmt::format("No file {}\n", name)
                                            : fmt::format("No file {} ({})\n", name, std::strerror(why)));
        shutdown(2);
    }
    return f;
}

}  // namespace vlmr
