#include "term/linewait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/board.h"
#include "core/exitsignal.h"
#include "core/timer.h"
#include "platform/line.h"
#include "term/console.h"

namespace vlmr {

namespace {
int64_t hundredthsOfDay(const LocalTime& t) { return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths; }

// A fixed wait is taken in slices no longer than this, so an exit signal that slips in between the
// look for it and the sleep still acts within a second.
constexpr int kDelaySliceTenths = 5;
}  // namespace

void flushDevices(Board& b) {
    if (b.line) b.line->flush();
    flushConsole(b);
}

bool waitDevices(Board& b, int ms, bool withConsole) {
    flushDevices(b);
    std::vector<pollfd> fds;
    fds.reserve(3 + b.netListeners.size());
    int lineSlot = -1, consoleSlot = -1;
    if (b.line && b.line->waitFd() >= 0) {
        lineSlot = static_cast<int>(fds.size());
        fds.push_back({b.line->waitFd(), POLLIN, 0});
    }
    if (withConsole && b.console && b.console->waitFd() >= 0) {
        consoleSlot = static_cast<int>(fds.size());
        fds.push_back({b.console->waitFd(), POLLIN, 0});
    }
    // Every wait ends with an exit signal, whatever the modem is doing.
    if (b.exitSignalFd >= 0) fds.push_back({b.exitSignalFd, POLLIN, 0});
    // The network listeners only while the board is idle: a system that calls during a call waits in
    // the listener's queue until the caller has gone.
    const bool watchListeners = withConsole && !b.call.online && !b.call.consoleMode;
    const int listenerSlot = static_cast<int>(fds.size());
    if (watchListeners) {
        for (const auto& l : b.netListeners) fds.push_back({l->fd(), POLLIN, 0});
    }
    const nfds_t n = fds.size();
    if (b.line) {
        int lineMs = b.line->nextTimeoutMs();
        if (lineMs >= 0 && (ms < 0 || lineMs < ms)) ms = lineMs;
    }

    int64_t before = hundredthsOfDay(b.clock.now());
    int ready = n ? poll(fds.data(), n, ms) : 0;
    if (n == 0 || (ready == 0 && hundredthsOfDay(b.clock.now()) == before)) {
        // Nothing to wait on, or a clock that stood still while we waited: let the clock do the waiting.
        if (ms > 0) b.clock.pause(ms);
    }
    if (ready < 0 && errno == EINTR) ready = 0;
    if (consoleSlot >= 0 && ready > 0 && fds[static_cast<size_t>(consoleSlot)].revents) b.term.consoleMayHaveKey = true;
    if (lineSlot >= 0 && ready > 0 && (fds[static_cast<size_t>(lineSlot)].revents & (POLLIN | POLLHUP | POLLERR)))
        b.line->service();
    if (watchListeners && ready > 0) {
        for (size_t i = 0; i < b.netListeners.size(); ++i) {
            if (fds[static_cast<size_t>(listenerSlot) + i].revents & POLLIN)
                b.term.netConnectionAt = static_cast<int>(i);
        }
    }
    checkExitSignal(b);
    return ready > 0;
}

void lineDelay(Board& b, uint16_t tenths) {
    if (tenths == 0) return;
    flushDevices(b);
    TimerRecord timer;
    startTimer(b.clock, timer, tenths);
    for (;;) {
        checkExitSignal(b);
        uint32_t left = tenthsLeft(b.clock, timer);
        if (left == 0) return;
        // The clock's pause ends early on a signal; the timer says how much is left.
        b.clock.pause(static_cast<int>(std::min<uint32_t>(left, kDelaySliceTenths)) * 100);
    }
}

}  // namespace vlmr
