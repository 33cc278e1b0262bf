// A listening TCP socket for a line's callers: non-blocking, its connections non-blocking and
// close-on-exec, each with the address it came from.
#pragma once

#include "platform/status.h"

#include <cstdint>
#include <string>

namespace vlmr {

class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Listens on `address` (numeric or a host name; empty = every address) and `port` (0 = any free
    // one). The error names the address and port and what the system said.
    Status listen(const std::string& address, uint16_t port);
    int fd() const { return fd_; }
    // The port listened on (the chosen one when asked for 0); 0 before listen.
    uint16_t boundPort() const { return boundPort_; }
    // The next waiting connection, with the caller's numeric address in `address`; -1 when none waits.
    int accept(std::string& address);

private:
    int fd_ = -1;
    uint16_t boundPort_ = 0;
};

}  // namespace vlmr
