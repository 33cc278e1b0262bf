// The SSH line: the virtual modem (platform/virtualmodem.h) with SSH (libssh) as its transport, so that
// callers reach the board with `ssh`, PuTTY or a BBS client that speaks SSH.
//
// - The transport completes each connection's handshake before the modem hears of it: key exchange
//   with the board's host key (platform/sshhostkey.h), any user name with the "none", password or
//   keyboard-interactive method (the board's own login follows, so nothing is checked here and a
//   password given is neither kept nor logged), one session channel, a pty request (optional) and the
//   shell request. Then the caller rings like any other, and hears busy (on his channel) when the line
//   is in use.
// - Nothing else reaches the board or the system: exec, subsystems (sftp), environment variables, X11
//   and agent forwarding, port forwarding both ways and any channel but the one session are refused.
// - A connection that has not asked for its shell within the handshake time-out is dropped, and at
//   most `maxHandshakes` connections are in their handshake at once (more are closed at once), so
//   connections that open and drop, or never log in, hold only a bounded amount.
// - The pty request's terminal type and window size, and each window change, are terminalInfo(), as
//   a telnet client's NAWS and TTYPE; an SSH caller's terminal takes UTF-8 unless he chooses otherwise.
//
// Everything is non-blocking: the transport's descriptor is an epoll set of the listener, the
// connections in their handshake and a timer for their time-outs; a caller's is his socket.
#pragma once

#include "platform/modemtransport.h"
#include "platform/tcplistener.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct ssh_bind_struct;

namespace vlmr {

struct SshOptions {
    std::string hostKey = "ssh_host_ed25519_key";  // the host key file (see platform/sshhostkey.h)
    int handshakeTimeoutMs = 30000;                // from the connection to the shell request
    size_t maxHandshakes = 16;                     // connections in their handshake at once
};

class SshConnection;

class SshTransport final : public ModemTransport {
public:
    explicit SshTransport(SshOptions options);
    ~SshTransport() override;

    // Reads the host key (an error naming its file when it is missing, others may read it or it is not
    // a key), then listens.
    Status listen(const std::string& address, uint16_t port) override;
    uint16_t boundPort() const override { return listener_.boundPort(); }
    int fd() const override { return epollFd_; }
    std::unique_ptr<ModemConnection> accept() override;

    // Connections in their handshake now.
    size_t handshakes() const { return handshaking_.size(); }

private:
    using Clock = std::chrono::steady_clock;
    void takeConnections();
    void armTimer();

    SshOptions opt_;
    TcpListener listener_;
    ssh_bind_struct* bind_ = nullptr;
    int epollFd_ = -1;
    int timerFd_ = -1;
    std::vector<std::unique_ptr<SshConnection>> handshaking_;
};

}  // namespace vlmr
