#include "term/linewait.h"

#include <poll.h>

#include <cerrno>

#include "core/board.h"
#include "core/timer.h"
#include "platform/line.h"

namespace {
int64_t hundredthsOfDay(const LocalTime& t) { return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths; }
}  // namespace

bool waitDevices(Board& b, int ms, bool withConsole) {
    pollfd fds[3];
    nfds_t n = 0;
    int lineSlot = -1;
    if (b.line && b.line->waitFd() >= 0) {
        lineSlot = static_cast<int>(n);
        fds[n++] = {b.line->waitFd(), POLLIN, 0};
    }
    if (withConsole && b.console && b.console->waitFd() >= 0) fds[n++] = {b.console->waitFd(), POLLIN, 0};
    if (withConsole && b.exitSignalFd >= 0) fds[n++] = {b.exitSignalFd, POLLIN, 0};
    if (b.line) {
        int lineMs = b.line->nextTimeoutMs();
        if (lineMs >= 0 && lineMs < ms) ms = lineMs;
    }
    if (ms < 0) ms = 0;

    int64_t before = hundredthsOfDay(b.clock.now());
    int ready = n ? poll(fds, n, ms) : 0;
    if (n == 0 || (ready == 0 && hundredthsOfDay(b.clock.now()) == before)) {
        // Nothing to wait on, or a clock that stood still while we waited: let the clock do the waiting.
        if (ms > 0) b.clock.pause(ms);
    }
    if (ready < 0 && errno == EINTR) ready = 0;
    if (lineSlot >= 0 && ready > 0 && (fds[lineSlot].revents & (POLLIN | POLLHUP | POLLERR))) b.line->service();
    return ready > 0;
}

void lineDelay(Board& b, uint16_t tenths) { delayTenths(b.clock, tenths); }
