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
    // A board's telnet line shows the caller no CONNECT (its virtual modem tells that to the board):
    // the board has answered once it speaks, and the signal goes once it has said its greeting and
    // waits for keys: quiet for a moment after a prompt ("> " last), or for longer after anything
    // else. Keys sent while the greeting is still being written may be taken as its pause keys.
    static constexpr auto kQuietAfterPrompt = std::chrono::milliseconds(500);
    static constexpr auto kQuietAfterText = std::chrono::milliseconds(3000);
    static constexpr std::string_view kPrompt = "> ";
    std::vector<uint8_t> seen;
    bool spoke = false;
    auto idleEnd = Clock::now() + std::chrono::seconds(idleSeconds);
    auto quietEnd = Clock::time_point::max();
    for (;;) {
        if (wire.pending() > 0 && wire.flush() == BinkpWire::Io::Closed) return Status::error("the line closed");
        if (std::search(seen.begin(), seen.end(), kConnect.begin(), kConnect.end()) != seen.end()) break;
        if (seen.size() > 4096) seen.erase(seen.begin(), seen.end() - 16);
        auto now = Clock::now();
        if (spoke && now >= quietEnd) break;
        if (now >= idleEnd) return Status::error(fmt::format("nothing from the line in {} seconds", idleSeconds));
        pollfd p{wire.inFd(), POLLIN, 0};
        if (wire.pending() > 0 && wire.outFd() == wire.inFd()) p.events |= POLLOUT;
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(idleEnd, quietEnd) - now);
        if (poll(&p, 1, static_cast<int>(wait.count()) + 1) <= 0) continue;
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && wire.readAvailable(seen) == BinkpWire::Io::Closed)
            return Status::error("the line closed before the board answered");
        if (wire.takeProgress()) {
            now = Clock::now();
            idleEnd = now + std::chrono::seconds(idleSeconds);
            spoke = true;
            const bool atPrompt =
                seen.size() >= kPrompt.size() &&
                std::equal(kPrompt.begin(), kPrompt.end(), seen.end() - static_cast<long>(kPrompt.size()));
            quietEnd = now + (atPrompt ? kQuietAfterPrompt : kQuietAfterText);
        }
    }
    const uint8_t signal[] = {BEL, CR, 'E'};
    wire.queue(signal);
    return {};
}

}  // namespace vlmr
