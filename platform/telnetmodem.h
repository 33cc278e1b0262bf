// The telnet line: the virtual modem (platform/virtualmodem.h) with telnet as its transport, so that the
// board's modem code runs unchanged with callers on telnet.
//
// Connected, the line is an 8-bit clean telnet session (echo, suppress-go-ahead and binary negotiated
// by libtelnet when the board answers; 0xFF escaped both ways). From a client not in binary mode, CR
// NUL and CR LF arrive as one CR. The modem asks the caller's client for its window size (NAWS) and
// terminal type (TTYPE); what a client tells is terminalInfo(), a client that offers neither tells
// nothing. The telnet replies a caller provokes count against the modem's protocol limit.
#pragma once

#include "platform/socketconnection.h"
#include "platform/virtualmodem.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

struct telnet_t;
union telnet_event_t;

namespace vlmr {

using TelnetModemOptions = VirtualModemOptions;


// One caller's telnet session on his TCP connection.
class TelnetConnection final : public SocketConnection {
public:
    TelnetConnection(int fd, std::string address) : SocketConnection(fd, std::move(address)) {}
    ~TelnetConnection() override;

    // The call's socket settings, then the options we offer and ask for.
    void start() override;
    // Output without the telnet escape byte goes on as it is; with it, escaped.
    void encode(const char* data, size_t size) override;

private:
    void decode(const char* data, size_t size, std::deque<uint8_t>& in) override;
    static void telnetEvent(telnet_t* t, union telnet_event_t* ev, void* self);
    void receivedData(const char* data, size_t size);
    void receivedWindowSize(const char* data, size_t size);
    void receivedTerminalType(const char* name);

    telnet_t* telnet_ = nullptr;
    std::deque<uint8_t>* in_ = nullptr;  // where the caller's bytes go while a read is decoded
    bool remoteBinary_ = false;          // the caller sends binary: no CR NUL / CR LF folding
    bool afterCr_ = false;               // the last byte received in text mode was CR
};

using TelnetTransport = SocketTransport<TelnetConnection>;

class TelnetModem final : public VirtualModem {
public:
    explicit TelnetModem(TelnetModemOptions options = {});
};

}  // namespace vlmr
