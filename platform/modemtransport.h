// What the virtual modem (platform/virtualmodem.h) runs over: a transport that brings callers, and for
// each caller a connection that carries his bytes. The modem keeps everything a modem does (rings,
// caller id, the answer and its result text, busy, one caller at a time, the limits on what a caller
// may hold) and the board's output until it leaves; a transport supplies only what differs between
// line kinds: how a caller arrives, his address, how bytes are read and written in the line's protocol
// (telnet, SSH, ...), what his terminal tells of itself, how he is turned away and let go.
//
// Everything returns at once: the modem waits on the descriptors given here and calls in when they are
// ready.
#pragma once

#include "platform/bytequeue.h"
#include "platform/line.h"
#include "platform/status.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace vlmr {

// A terminal type as a caller's client names it (telnet TTYPE, an SSH pty request), as kept: its
// printable characters, at most 40 (the names clients send are a few characters).
inline std::string terminalTypeFrom(std::string_view name) {
    constexpr size_t kTerminalTypeMax = 40;
    std::string type;
    for (char c : name) {
        if (type.size() >= kTerminalTypeMax) break;
        if (c > ' ' && c < 0x7F) type += c;
    }
    return type;
}

// One caller's connection, from the moment he arrives (and rings) until he is let go (destroyed).
class ModemConnection {
public:
    explicit ModemConnection(std::string address) : address_(std::move(address)) {}
    virtual ~ModemConnection() = default;
    ModemConnection(const ModemConnection&) = delete;
    ModemConnection& operator=(const ModemConnection&) = delete;

    // The descriptor that becomes readable when the caller sends or hangs up, and writable when there
    // is room for output.
    virtual int fd() const = 0;
    // True when the caller has hung up; looked at while he rings and before another caller is taken.
    virtual bool gone() const = 0;
    // The board answered: the call begins (the protocol's opening, the connection's settings for a
    // call). Before it, nothing is read and nothing is sent.
    virtual void start() = 0;

    enum class Read {
        More,     // read a full buffer: there may be more waiting
        Done,     // took all there was
        Nothing,  // there was nothing to read
        Closed    // the caller closed the connection, or it broke
    };
    // Reads once from the caller: his bytes go to the end of `in`; protocol replies they provoke go
    // into the output queue.
    virtual Read read(std::deque<uint8_t>& in) = 0;
    // True when the connection holds received bytes its descriptor no longer announces (a protocol
    // library that read ahead of what read() gave): the modem reads again without waiting.
    virtual bool holdsInput() const { return false; }
    // Adds the board's output to the output queue, in the line's protocol.
    virtual void encode(const char* data, size_t size) = 0;

    enum class Sent {
        Some,     // some of the queue went out
        Blocked,  // the connection takes nothing now; its readiness for output says when
        Broken    // the connection broke
    };
    // Sends from the front of the output queue once.
    virtual Sent send() = 0;
    // With the output queue empty: looks whether what was sent has left the system too, and clears
    // kernelHolds() when it has. Only a wait for the output to drain asks (VirtualModem::allSent), so
    // that a send costs no such look.
    virtual void lookSent() = 0;
    // True while the modem should wake for room to write (there is output the connection refused).
    virtual bool wantsWrite() const { return !wire_.empty(); }
    // Tells a caller who is not taken `busyText` and closes the connection.
    virtual void refuse(std::string_view busyText) = 0;
    // Lets the system hold more of the output while an outside program's bulk goes out (see Line).
    virtual void setBulkOutput(bool) {}

    const std::string& address() const { return address_; }
    // What the caller's terminal program has told of itself.
    const TerminalInfo& terminal() const { return terminal_; }
    // Output in the line's protocol not yet handed on; the board can no longer take it back.
    size_t queued() const { return wire_.size(); }
    // Output handed on that the system may still hold (cleared by lookSent).
    bool kernelHolds() const { return kernelHolds_; }

protected:
    ByteQueue wire_;
    bool kernelHolds_ = false;
    TerminalInfo terminal_;

private:
    std::string address_;
};

// Where the callers of one line come from: a listener and, for a protocol with a handshake, the
// connections that are not yet callers.
class ModemTransport {
public:
    ModemTransport() = default;
    virtual ~ModemTransport() = default;
    ModemTransport(const ModemTransport&) = delete;
    ModemTransport& operator=(const ModemTransport&) = delete;

    // Starts listening on `address` (numeric or a host name) and `port` (0 = any free one).
    virtual Status listen(const std::string& address, uint16_t port) = 0;
    // The port listened on (the one chosen for 0); 0 before listen.
    virtual uint16_t boundPort() const = 0;
    // Readable when a caller may be waiting. A transport with work of its own before a caller is ready
    // (handshakes, their time-outs) makes it readable for that too: an epoll descriptor holding its
    // connections and a timer, say.
    virtual int fd() const = 0;
    // Does the transport's work and returns the next caller who has arrived, or null when none waits.
    virtual std::unique_ptr<ModemConnection> accept() = 0;
    // Why the line's callers cannot have file transfers (see Line); empty when they can.
    virtual std::string transferRefusal() const { return {}; }
};

}  // namespace vlmr
