/*
 * Carries a session's bytes over non-blocking descriptors, with or without telnet's escaping.
 * Outgoing bytes gather in one buffer, and an offset marks how far it has been written. On a
 * telnet line libtelnet sits in between: its callback adds what must be sent to that same buffer
 * and hands decoded data to the read in progress. Reading can therefore queue telnet answers,
 * which leave with the next flush. A separate function opens the TCP connection for a caller.
 */
#include "net/binkpwire.h"

#include <fcntl.h>
#include <libtelnet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>

namespace vlmr {

namespace {

// Binary both ways, so that every byte of a frame passes as it is; echo and go-ahead as a board's
// telnet line offers them. Anything else is refused.
const telnet_telopt_t kTelopts[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

// Returns the flags as they were, for the destructor to restore. A negative result means they
// could not be read, and the descriptor is then left alone at both ends.
int makeNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    return flags;
}

}  // namespace

BinkpWire::BinkpWire(int inFd, int outFd, bool telnet) : in_(inFd), out_(outFd) {
    inFlags_ = makeNonBlocking(in_);
    // With one descriptor both ways, a second call would record flags that already hold
    // O_NONBLOCK, and the destructor would put those back last.
    if (out_ != in_) outFlags_ = makeNonBlocking(out_);
    if (telnet) {
        telnet_ = telnet_init(kTelopts, &BinkpWire::telnetEvent, 0, this);
        // These requests land in wire_ through telnetEvent(), ahead of the first frame a session
        // queues.
        telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
        telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    }
}

BinkpWire::~BinkpWire() {
    if (telnet_) telnet_free(telnet_);
    if (inFlags_ >= 0) fcntl(in_, F_SETFL, inFlags_);
    if (outFlags_ >= 0) fcntl(out_, F_SETFL, outFlags_);
}

void BinkpWire::telnetEvent(telnet_t*, telnet_event_t* ev, void* self) {
    auto* w = static_cast<BinkpWire*>(self);
    switch (ev->type) {
        case TELNET_EV_DATA:
            // Set only while readAvailable() is feeding libtelnet, so data has a place to go just
            // then.
            if (w->decoded_) w->decoded_->insert(w->decoded_->end(), ev->data.buffer, ev->data.buffer + ev->data.size);
            break;
        case TELNET_EV_SEND: w->wire_.insert(w->wire_.end(), ev->data.buffer, ev->data.buffer + ev->data.size); break;
        default: break;
    }
}

// Bytes may have been appended even when the result is Closed, so the caller handles them before
// acting on it.
BinkpWire::Io BinkpWire::readAvailable(std::vector<uint8_t>& bytes) {
    char buf[32768];
    for (;;) {
        ssize_t n = ::read(in_, buf, sizeof buf);
        if (n > 0) {
            progress_ = true;
            if (telnet_) {
                decoded_ = &bytes;
                telnet_recv(telnet_, buf, static_cast<size_t>(n));
                decoded_ = nullptr;
            } else {
                bytes.insert(bytes.end(), buf, buf + n);
            }
            // A short read is taken to have emptied the line: 1,000 bytes return at once, a full
            // 32,768 read again. An end of file behind a short read shows at the next call.
            if (static_cast<size_t>(n) < sizeof buf) return Io::Ok;
            continue;
        }
        if (n == 0) return Io::Closed;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Io::Ok : Io::Closed;
    }
}

// Writes nothing itself. Telnet doubles a byte of 255, so three bytes with one 255 among them add
// four to pending().
void BinkpWire::queue(std::span<const uint8_t> bytes) {
    if (sent_ > 0 && sent_ == wire_.size()) {
        wire_.clear();
        sent_ = 0;
    }
    if (telnet_)
        telnet_send(telnet_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    else
        wire_.insert(wire_.end(), bytes.begin(), bytes.end());
}

BinkpWire::Io BinkpWire::flush() {
    while (sent_ < wire_.size()) {
        ssize_t n = ::write(out_, wire_.data() + sent_, wire_.size() - sent_);
        if (n > 0) {
            // Only the offset moves: if 4,000 of 10,000 bytes are taken, 6,000 stay pending and
            // the buffer is cleared once the rest has gone.
            sent_ += static_cast<size_t>(n);
            progress_ = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return Io::Closed;
    }
    if (sent_ == wire_.size()) {
        wire_.clear();
        sent_ = 0;
    }
    return Io::Ok;
}

bool BinkpWire::takeProgress() {
    bool p = progress_;
    progress_ = false;
    return p;
}

// Tries the addresses in the resolver's order until one connects. `error` holds text even on
// success, so the result is what tells.
int connectTcp(const std::string& host, uint16_t port, int timeoutSeconds, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = fmt::format("{}: {}", host, gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    error = fmt::format("{}:{}: no address", host, port);
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int rc = connect(fd, a->ai_addr, a->ai_addrlen);
        // A non-blocking connect usually goes on in the background. The socket turns writable when
        // it ends, well or badly, and SO_ERROR says which.
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            rc = poll(&p, 1, timeoutSeconds * 1000);
            if (rc == 0) {
                // poll sets no errno on a timeout, and the message below is made from errno.
                errno = ETIMEDOUT;
                rc = -1;
            } else if (rc > 0) {
                int soError = 0;
                socklen_t len = sizeof soError;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
                errno = soError;
                rc = soError == 0 ? 0 : -1;
            }
        }
        if (rc == 0) break;
        // Built before close(), which may change errno.
        error = fmt::format("{}:{}: {}", host, port, std::strerror(errno));
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        int one = 1;
        // Small command frames leave at once instead of waiting to be joined with later data.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        int flags = fcntl(fd, F_GETFL);
        // The caller gets a blocking socket; BinkpWire switches the mode for itself.
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

}  // namespace vlmr
