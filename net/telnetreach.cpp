#include "net/telnetreach.h"

#include <poll.h>

#include <fmt/format.h>
#include <algorithm>
#include <chrono>

#include "core/controlchars.h"

namespace vlmr {

Status announceOverTelnet(BinkpWire& wire, int idleSeconds) {
    using Clock = std::chrono::steady_clock;
    static constexpr std::string_view kConnect = "CONNECT";
    std::vector<uint8_t> seen;
    auto idleEnd = Clock::now() + std::chrono::seconds(idleSeconds);
    for (;;) {
        if (wire.pending() > 0 && wire.flush() == BinkpWire::Io::Closed) return Status::error("the line closed");
        if (std::search(seen.begin(), seen.end(), kConnect.begin(), kConnect.end()) != seen.end()) break;
        if (seen.size() > 4096) seen.erase(seen.begin(), seen.end() - 16);
        auto now = Clock::now();
        if (now >= idleEnd) return Status::error(fmt::format("no CONNECT from the line in {} seconds", idleSeconds));
        pollfd p{wire.inFd(), POLLIN, 0};
        if (wire.pending() > 0 && wire.outFd() == wire.inFd()) p.events |= POLLOUT;
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(idleEnd - now);
        if (poll(&p, 1, static_cast<int>(wait.count()) + 1) <= 0) continue;
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && wire.readAvailable(seen) == BinkpWire::Io::Closed)
            return Status::error("the line closed before CONNECT");
        if (wire.takeProgress()) idleEnd = Clock::now() + std::chrono::seconds(idleSeconds);
    }
    const uint8_t signal[] = {BEL, CR, 'E'};
    wire.queue(signal);
    return {};
}

}  // namespace vlmr
