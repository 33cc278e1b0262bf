// The telnet virtual modem: a Hayes-style modem behind a TCP listener, so that the board's modem code
// runs unchanged with callers on telnet.
//
// - A caller's connection makes the line ring: the ring text ("\r\nRING\r\n") is delivered as received
//   characters every ring interval until the board answers, or, with an empty ring text, the ring
//   indicator goes up for the first half of every interval. With a caller-id prefix, the prefix, the
//   caller's address and "\r\n" follow the first ring. Until the board answers, the caller hears
//   nothing and what he types stays unread.
// - In command state the board's output is read as AT command lines ("AT...\r"): the answer command
//   connects (the result text, carrier up, telnet negotiation), any other answers "\r\nOK\r\n";
//   "ATH1" takes the line off hook (new callers hear busy) and "ATH0"/"ATZ" put it back. There is no
//   escape to command state from a call: only lowering DTR hangs up.
// - Connected, the line is an 8-bit clean telnet session (echo, suppress-go-ahead and binary
//   negotiated by libtelnet; 0xFF escaped both ways). From a client not in binary mode, CR NUL and CR LF
//   arrive as one CR.
// - One caller at a time; another caller hears the busy text and is disconnected at once.
// - Output is buffered without blocking; a caller who stops reading for `stallTimeoutMs` loses the call.
//
// All work happens in service() (and in status()/receive(), which call it), never in a thread.
#pragma once

#include "platform/line.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

struct TelnetModemOptions {
    std::string address = "127.0.0.1";  // numeric address or host name to listen on
    uint16_t port = 2323;               // 0 = any free port (see TelnetModem::boundPort)
    std::string ringText = "RING";      // empty = raise the ring indicator instead
    std::string callerIdPrefix;         // empty = no caller id
    std::string answerCommand = "ATA";
    std::string resultText = "CONNECT 38400";
    std::string busyText = "\r\nBUSY\r\n";
    int ringIntervalMs = 2000;
    int stallTimeoutMs = 60000;      // output refused this long without progress drops the call
    size_t outputLimit = 64 * 1024;  // bytes held for the caller before transmit refuses
    size_t inputLimit = 64 * 1024;   // bytes received ahead of the board before reading pauses
};

struct telnet_t;

class TelnetModem final : public Line {
public:
    explicit TelnetModem(TelnetModemOptions options = {});
    ~TelnetModem() override;
    TelnetModem(const TelnetModem&) = delete;
    TelnetModem& operator=(const TelnetModem&) = delete;

    // Starts listening unless already listening; false (with error()) when the address cannot be used.
    bool listen();
    // The port the listener is bound to (the chosen one when the options asked for 0); 0 before listen.
    uint16_t boundPort() const { return boundPort_; }
    const std::string& error() const { return error_; }

    // init() listens; deinit() keeps listener and call (a transfer program may be using the call).
    bool init() override;
    void deinit() override {}
    void setRate(uint32_t) override {}
    void setDtr(bool raised) override;
    LineStatus status() override;
    int receive() override;
    bool transmit(uint8_t c) override;
    void purgeOutput() override;
    size_t readBlock(std::span<uint8_t> out) override;
    size_t writeBlock(std::span<const uint8_t> data) override;
    int waitFd() const override { return epollFd_; }
    void service() override;
    int nextTimeoutMs() const override;
    std::string callerAddress() const override { return callFd_ >= 0 ? callerAddress_ : std::string(); }

private:
    using Clock = std::chrono::steady_clock;
    enum class State { Idle, Ringing, Connected };

    void acceptCallers();
    void refuseCaller(int fd);
    void ring(Clock::time_point now);
    void commandChar(uint8_t c);
    void runCommand(const std::string& line);
    void answer();
    void readCaller();
    void flushOutput();
    void dropCaller();
    void deliver(std::string_view text);
    void updateInterest();
    static void telnetEvent(telnet_t* t, union telnet_event_t* ev, void* self);
    void receivedData(const char* data, size_t size);

    TelnetModemOptions opt_;
    std::string error_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    uint16_t boundPort_ = 0;

    State state_ = State::Idle;
    bool offHook_ = false;
    int callFd_ = -1;
    uint32_t callInterest_ = 0;  // epoll events asked for on callFd_
    std::string callerAddress_;
    Clock::time_point nextRing_{};
    Clock::time_point ringStarted_{};
    bool firstRingDone_ = false;

    telnet_t* telnet_ = nullptr;
    bool remoteBinary_ = false;  // the caller sends binary: no CR NUL / CR LF folding
    bool afterCr_ = false;       // the last byte received in text mode was CR
    std::string command_;        // the AT command line being collected
    std::deque<uint8_t> input_;  // received for the board
    std::string pending_;        // the board's output not yet escaped
    std::string wire_;           // escaped output not yet written to the socket
    Clock::time_point stalledSince_{};
    bool stalled_ = false;
    int kernelQueued_ = 0;  // bytes the socket held at the last look
};
