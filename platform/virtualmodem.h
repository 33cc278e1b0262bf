// The virtual modem: a Hayes-style modem whose callers come over a network transport
// (platform/modemtransport.h: telnet, a raw TCP line, ...), so that the board's modem code runs
// unchanged with callers on the network.
//
// - A caller's arrival makes the line ring: the ring text ("\r\nRING\r\n") is delivered as received
//   characters every ring interval until the board answers, or, with an empty ring text, the ring
//   indicator goes up for the first half of every interval. With a caller-id prefix, the prefix, the
//   caller's address and "\r\n" follow the first ring. Until the board answers, the caller hears
//   nothing and what he types stays unread.
// - In command state the board's output is read as AT command lines ("AT...\r"): the answer command
//   connects (the result text, carrier up, the transport's opening), any other answers
//   "\r\nOK\r\n"; "ATH1" takes the line off hook (new callers hear busy) and "ATH0"/"ATZ" put it back.
//   There is no escape to command state from a call: only lowering DTR hangs up. The answer command
//   with nobody ringing says "NO CARRIER" and leaves the modem waiting to answer: a caller who arrives
//   before the next command or DTR change is connected at once (the board may still be waiting for
//   carrier after a caller left in the moment it answered).
// - Connected, the line carries the caller's bytes in the transport's protocol; what his terminal
//   tells of itself is terminalInfo().
// - One caller at a time; another caller hears the busy text and is disconnected at once (the busy
//   notice, when set, is told his address). A caller whose connection has ended is let go before the
//   next is taken, so a caller right after a hang-up is answered, not told busy. What a caller sent and
//   the board did not read goes with his call.
// - Output collects until the board waits (flush), a chunk is full, or `flushDelayMs` has passed, so
//   text leaves in full segments; the look for the caller's keys between words costs no system call
//   until output has gone out or `lookIntervalMs` has passed. status().transmitterEmpty tells of the
//   modem's own buffers; what the system still holds only allSent() looks at.
// - Everything held for one caller is bounded: output past `outputLimit` is refused (the board waits),
//   received characters past `inputLimit` stay in the connection, and protocol replies the caller
//   provokes past `outputLimit + protocolLimit` drop him. A caller whose output stays above half the
//   limit for `stallTimeoutMs` (he reads nothing, or a byte now and then) loses the call.
//
// All work happens in service() (and in status()/receive(), which call it), never in a thread.
#pragma once

#include "platform/bytequeue.h"
#include "platform/line.h"
#include "platform/modemtransport.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace vlmr {

struct VirtualModemOptions {
    std::string address = "127.0.0.1";  // numeric address or host name to listen on
    uint16_t port = 2323;               // 0 = any free port (see VirtualModem::boundPort)
    std::string ringText = "RING";      // empty = raise the ring indicator instead
    std::string callerIdPrefix;         // empty = no caller id
    std::string answerCommand = "ATA";
    std::string resultText = "CONNECT 38400";
    // What the transfer-time check prices the line at, in bits per second: the result text's modem speed
    // is what the board is told, not what a network connection carries.
    uint32_t transferRate = 10'000'000;
    std::string busyText = "\r\nBUSY\r\n";
    int ringIntervalMs = 2000;
    int stallTimeoutMs = 60000;        // output above half the limit this long drops the call
    size_t outputLimit = 64 * 1024;    // bytes held for the caller before transmit refuses
    size_t inputLimit = 64 * 1024;     // bytes received ahead of the board before reading pauses
    size_t protocolLimit = 16 * 1024;  // protocol replies held past the output limit before the drop
    int flushDelayMs = 10;             // the longest output waits for more before it is sent
    int lookIntervalMs = 10;           // the longest status() goes without looking at the connection
};

class VirtualModem : public Line {
public:
    VirtualModem(std::unique_ptr<ModemTransport> transport, VirtualModemOptions options);
    ~VirtualModem() override;
    VirtualModem(const VirtualModem&) = delete;
    VirtualModem& operator=(const VirtualModem&) = delete;

    // Starts listening unless already listening; false (with error()) when the address cannot be used.
    bool listen();
    // The port the transport listens on (the chosen one when the options asked for 0); 0 before listen.
    uint16_t boundPort() const { return boundPort_; }
    const std::string& error() const override { return error_; }

    // init() listens; deinit() keeps listener and call (a transfer program may be using the call).
    bool init() override;
    void deinit() override {}
    void setRate(uint32_t) override {}
    void setDtr(bool raised) override;
    LineStatus status() override;
    int receive() override;
    bool transmit(uint8_t c) override;
    size_t transmitSome(std::span<const uint8_t> data) override;
    bool allSent() override;
    void purgeOutput() override;
    size_t readBlock(std::span<uint8_t> out) override;
    size_t writeBlock(std::span<const uint8_t> data) override;
    int waitFd() const override { return epollFd_; }
    void service() override;
    void flush() override;
    bool modemSettles() const override { return false; }
    int nextTimeoutMs() const override;
    std::string callerAddress() const override { return call_ ? call_->address() : std::string(); }
    uint32_t transferRate() const override { return opt_.transferRate; }
    void setBusyNotice(std::function<void(const std::string& address)> notice) override {
        busyNotice_ = std::move(notice);
    }
    void setBulkOutput(bool on) override;
    const TerminalInfo& terminalInfo() const override;
    std::string transferRefusal() const override { return transport_->transferRefusal(); }

    // Bytes held for the current caller: received and not yet read, output not yet handed on.
    size_t heldBytes() const { return input_.size() + pending_.size() + (call_ ? call_->queued() : 0); }

private:
    using Clock = std::chrono::steady_clock;
    enum class State { Idle, Ringing, Connected };

    void look();
    void acceptCallers();
    void takeCaller(std::unique_ptr<ModemConnection> caller);
    void refuseCaller(std::unique_ptr<ModemConnection> caller);
    void ring(Clock::time_point now);
    void commandChar(uint8_t c);
    void runCommand(const std::string& line);
    void answer();
    bool readCaller();                           // true when a read brought something
    void flushOutput(bool wholeChunks = false);  // wholeChunks: what is held past the last full chunk stays
    void dropCaller();
    void deliver(std::string_view text);
    void updateInterest();
    void noteBacklog();
    // Output held for the caller: the board's not yet encoded, and the connection's not yet sent.
    size_t outputHeld() const { return pending_.size() + call_->queued(); }

    VirtualModemOptions opt_;
    std::unique_ptr<ModemTransport> transport_;
    std::string error_;
    bool listening_ = false;
    int epollFd_ = -1;
    uint16_t boundPort_ = 0;

    State state_ = State::Idle;
    bool offHook_ = false;
    std::unique_ptr<ModemConnection> call_;  // the caller ringing or connected
    uint32_t callInterest_ = 0;              // epoll events asked for on the call's descriptor
    std::function<void(const std::string&)> busyNotice_;
    Clock::time_point nextRing_{};
    Clock::time_point ringStarted_{};
    bool firstRingDone_ = false;

    std::string command_;               // the AT command line being collected
    std::deque<uint8_t> input_;         // received for the board
    ByteQueue pending_;                 // the board's output not yet encoded
    Clock::time_point pendingSince_{};  // when pending_ got its first byte
    Clock::time_point nextLook_{};      // status() looks at the connection again from here on
    Clock::time_point stalledSince_{};  // when the output last rose above half the limit
    bool stalled_ = false;
    bool answering_ = false;    // the answer command came with nobody ringing: answer the next caller
    int readsWithoutLook_ = 0;  // reads of the call in a row that brought something, without epoll
};

}  // namespace vlmr
