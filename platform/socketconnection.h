// A caller on a TCP connection, his bytes as they stand both ways: the raw line (a client that speaks
// no telnet, a TCP bridge to a serial port), and the base of the line kinds whose protocol runs on
// the socket itself (telnet), which change only how bytes are decoded and encoded.
#pragma once

#include "platform/modemtransport.h"
#include "platform/tcplistener.h"

#include <memory>
#include <string>
#include <utility>

namespace vlmr {

// A call's socket: no delay for small writes (echoes, small transfer frames), and a small send buffer,
// so that the output the board may still purge stays in the modem's hands.
void callSocketOptions(int fd);
// While an outside program's bulk goes out (ModemConnection::setBulkOutput), a larger send buffer.
void bulkSocketOptions(int fd, bool on);

class SocketConnection : public ModemConnection {
public:
    // Takes `fd` (a connected, non-blocking socket), which it closes.
    SocketConnection(int fd, std::string address);
    ~SocketConnection() override;

    int fd() const override { return fd_; }
    bool gone() const override;
    // callSocketOptions.
    void start() override;
    Read read(std::deque<uint8_t>& in) override;
    void encode(const char* data, size_t size) override { wire_.append(data, size); }
    Sent send() override;
    void lookSent() override;
    // The busy text, what the caller already sent read away (so the close is an orderly one and he
    // gets the text), and the close.
    void refuse(std::string_view busyText) override;
    void setBulkOutput(bool on) override;

protected:
    // Turns what one read brought into the caller's bytes at the end of `in`.
    virtual void decode(const char* data, size_t size, std::deque<uint8_t>& in) {
        in.insert(in.end(), data, data + size);
    }

private:
    int fd_;
};

// The transport of the line kinds on a TCP listener: each connection a `Connection` made from the
// accepted socket and the caller's address.
template <class Connection>
class SocketTransport final : public ModemTransport {
public:
    Status listen(const std::string& address, uint16_t port) override { return listener_.listen(address, port); }
    uint16_t boundPort() const override { return listener_.boundPort(); }
    int fd() const override { return listener_.fd(); }
    std::unique_ptr<ModemConnection> accept() override {
        std::string address;
        int fd = listener_.accept(address);
        if (fd < 0) return nullptr;
        return std::make_unique<Connection>(fd, std::move(address));
    }

private:
    TcpListener listener_;
};

// The raw line: bytes on the TCP connection as they stand, with no negotiation.
using RawTransport = SocketTransport<SocketConnection>;

}  // namespace vlmr
