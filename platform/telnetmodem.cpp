#include "platform/telnetmodem.h"

#include <libtelnet.h>

#include <cstring>
#include <memory>

namespace vlmr {

namespace {

// What we offer and accept: we echo, both sides suppress go-ahead and may send binary, and the caller's
// client may tell its window size and terminal type.
const telnet_telopt_t kTelopts[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},  {-1, 0, 0},
};

}  // namespace

TelnetModem::TelnetModem(TelnetModemOptions options)
    : VirtualModem(std::make_unique<TelnetTransport>(), std::move(options)) {}

TelnetConnection::~TelnetConnection() {
    if (telnet_) telnet_free(telnet_);
}

void TelnetConnection::start() {
    SocketConnection::start();
    telnet_ = telnet_init(kTelopts, &TelnetConnection::telnetEvent, 0, this);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
}

void TelnetConnection::encode(const char* data, size_t size) {
    // As telnet_send would pass it, without the call per byte.
    if (std::memchr(data, 0xFF, size) == nullptr)
        wire_.append(data, size);
    else
        telnet_send(telnet_, data, size);
}

void TelnetConnection::decode(const char* data, size_t size, std::deque<uint8_t>& in) {
    in_ = &in;
    telnet_recv(telnet_, data, size);
    in_ = nullptr;
}

void TelnetConnection::telnetEvent(telnet_t* t, telnet_event_t* ev, void* self) {
    auto* c = static_cast<TelnetConnection*>(self);
    switch (ev->type) {
        case TELNET_EV_DATA: c->receivedData(ev->data.buffer, ev->data.size); break;
        case TELNET_EV_SEND: c->wire_.append(ev->data.buffer, ev->data.size); break;
        case TELNET_EV_WILL:
            if (ev->neg.telopt == TELNET_TELOPT_BINARY) c->remoteBinary_ = true;
            // A client that will tell its terminal type tells it when asked.
            if (ev->neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(t);
            break;
        case TELNET_EV_SUBNEGOTIATION:
            if (ev->sub.telopt == TELNET_TELOPT_NAWS) c->receivedWindowSize(ev->sub.buffer, ev->sub.size);
            break;
        case TELNET_EV_TTYPE:
            if (ev->ttype.cmd == TELNET_TTYPE_IS && ev->ttype.name) c->receivedTerminalType(ev->ttype.name);
            break;
        case TELNET_EV_WONT:
            if (ev->neg.telopt == TELNET_TELOPT_BINARY) c->remoteBinary_ = false;
            break;
        default: break;  // other options are refused by the table; protocol errors are survived, not reported
    }
}

void TelnetConnection::receivedData(const char* data, size_t size) {
    if (!in_) return;  // data comes only out of a read
    for (size_t i = 0; i < size; ++i) {
        auto c = static_cast<uint8_t>(data[i]);
        if (!remoteBinary_) {
            // Enter from a text-mode client is CR NUL or CR LF: the board sees one CR.
            bool fold = afterCr_ && (c == 0 || c == '\n');
            afterCr_ = c == '\r';
            if (fold) continue;
        }
        in_->push_back(c);
    }
}

// NAWS: width and height, 16 bits each, high byte first; 0 for a dimension the client does not know.
void TelnetConnection::receivedWindowSize(const char* data, size_t size) {
    if (size != 4) return;
    auto u = [&](size_t i) {
        return static_cast<uint16_t>(static_cast<uint8_t>(data[i]) << 8 | static_cast<uint8_t>(data[i + 1]));
    };
    terminal_.width = u(0);
    terminal_.height = u(2);
}

// The first name a client gives is its own choice of type; printable characters only, kept short.
void TelnetConnection::receivedTerminalType(const char* name) {
    if (!terminal_.type.empty()) return;
    terminal_.type = terminalTypeFrom(name);
}

}  // namespace vlmr
