#include "term/linewait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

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
    pollfd fds[3];
    nfds_t n = 0;
    int lineSlot = -1, consoleSlot = -1;
    if (b.line && b.line->waitFd() >= 0) {
        lineSlot = static_cast<int>(n);
        fds[n++] = {b.line->waitFd(), POLLIN, 0};
    }
    if (withConsole && b.console && b.console->waitFd() >= 0) {
        consoleSlot = static_cast<int>(n);
        fds[n++] = {b.console->waitFd(), POLLIN, 0};
    }
    // Every wait ends with an exit signal, whatever the modem is doing.
    if (b.exitSignalFd >= 0) fds[n++] = {b.exitSignalFd, POLLIN, 0};
    if (b.line) {
        int lineMs = b.line->nextTimeoutMs();
        if (lineMs >= 0 && (ms < 0 || lineMs < ms)) ms = lineMs;
    }

    int64_t before = hundredthsOfDay(b.clock.now());
    int ready = n ? poll(fds, n, ms) : 0;
    if (n == 0 || (ready == 0 && hundredthsOfDay(b.clock.now()) == before)) {
        // Nothing to wait on, or a clock that stood still while we waited: let the clock do the waiting.
        if (ms > 0) b.clock.pause(ms);
    }
    if (ready < 0 && errno == EINTR) ready = 0;
    if (consoleSlot >= 0 && ready > 0 && fds[consoleSlot].revents) b.term.consoleMayHaveKey = true;
    if (lineSlot >= 0 && ready > 0 && (fds[lineSlot].revents & (POLLIN | POLLHUP | POLLERR))) b.line->service();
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
