#include "platform/telnetmodem.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libtelnet.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// What we offer and accept: we echo, both sides suppress go-ahead and may send binary, and the caller's
// client may tell its window size and terminal type.
const telnet_telopt_t kTelopts[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},  {-1, 0, 0},
};

// The longest terminal type kept; the names clients send are a few characters.
constexpr size_t kTerminalTypeMax = 40;

// Escaped output handed to the socket in chunks of this size; a purge drops only what is not yet here.
constexpr size_t kWireChunk = 16384;
// The kernel's send buffer for a call, and for the bulk of an outside program's transfer.
constexpr int kSendBuffer = 16 * 1024;
constexpr int kBulkSendBuffer = 512 * 1024;
// Of that bulk, what the kernel holds not yet sent: output the board can no longer take back when the
// caller cancels a transfer (0 is the system's default, no limit).
constexpr int kBulkNotSent = 64 * 1024;

// The time for the decisions taken between words (flush, look): the coarse clock costs a fraction of
// the precise one, and its few milliseconds of lag do not matter there.
std::chrono::steady_clock::time_point coarseNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::steady_clock::time_point(std::chrono::seconds(ts.tv_sec) +
                                                 std::chrono::nanoseconds(ts.tv_nsec));
}

std::string upper(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c != ' ') r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return r;
}

std::string peerAddress(const sockaddr_storage& sa) {
    char buf[INET6_ADDRSTRLEN] = "";
    if (sa.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(sa).sin_addr, buf, sizeof buf);
    } else if (sa.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr, buf, sizeof buf);
    }
    return buf;
}

}  // namespace

TelnetModem::TelnetModem(TelnetModemOptions options) : opt_(std::move(options)) {}

TelnetModem::~TelnetModem() {
    dropCaller();
    if (listenFd_ >= 0) close(listenFd_);
    if (epollFd_ >= 0) close(epollFd_);
}

bool TelnetModem::listen() {
    if (listenFd_ >= 0) return true;
    error_.clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    std::string service = std::to_string(opt_.port);
    int rc = getaddrinfo(opt_.address.empty() ? nullptr : opt_.address.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        error_ = "cannot listen on " + opt_.address + ": " + gai_strerror(rc);
        return false;
    }
    int fd = -1;
    std::string why;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            why = std::strerror(errno);
            continue;
        }
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 8) != 0) {
            why = std::strerror(errno);
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) {
        error_ = "cannot listen on " + opt_.address + ":" + service + ": " + why;
        return false;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    boundPort_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                   : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd_ < 0) {
        error_ = std::string("epoll: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    listenFd_ = fd;
    return true;
}

bool TelnetModem::init() { return listen(); }

void TelnetModem::setDtr(bool raised) {
    if (raised) return;
    // Dropping DTR hangs up and puts the modem back on hook, in command state.
    if (state_ == State::Connected) dropCaller();
    offHook_ = false;
    answering_ = false;
    command_.clear();
}

LineStatus TelnetModem::status() {
    look();
    LineStatus s;
    s.charWaiting = !input_.empty();
    s.transmitterEmpty = pending_.empty() && wire_.empty() && !kernelHolds_;
    s.carrier = state_ == State::Connected;
    if (state_ == State::Ringing && opt_.ringText.empty()) {
        auto sinceRing = (Clock::now() - ringStarted_) % std::chrono::milliseconds(std::max(opt_.ringIntervalMs, 2));
        s.ring = sinceRing < std::chrono::milliseconds(std::max(opt_.ringIntervalMs, 2) / 2);
    }
    return s;
}

// The cheap look the board takes between words: held output goes out once it has waited long enough,
// and the socket is looked at only when something went out since or the look interval has passed.
void TelnetModem::look() {
    if (listenFd_ < 0) return;
    auto now = coarseNow();
    bool sent = false;
    if (!pending_.empty() && now - pendingSince_ >= std::chrono::milliseconds(opt_.flushDelayMs)) {
        flushOutput();
        sent = true;
    }
    if (sent || now >= nextLook_ || (state_ == State::Ringing && now >= nextRing_)) service();
}

int TelnetModem::receive() {
    if (input_.empty()) look();
    if (input_.empty()) return -1;
    int c = input_.front();
    input_.pop_front();
    if (state_ == State::Connected && !(callInterest_ & EPOLLIN)) updateInterest();
    return c;
}

size_t TelnetModem::readBlock(std::span<uint8_t> out) {
    if (input_.empty()) look();
    size_t n = std::min(out.size(), input_.size());
    std::copy_n(input_.begin(), n, out.begin());
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
    updateInterest();
    return n;
}

bool TelnetModem::transmit(uint8_t c) {
    if (state_ != State::Connected) {
        commandChar(c);
        return true;
    }
    if (pending_.size() + wire_.size() >= opt_.outputLimit) {
        flushOutput();
        if (pending_.size() + wire_.size() >= opt_.outputLimit) return false;
    }
    // Characters collect until the board waits, a chunk is full or the flush delay has passed, so a
    // screen of text leaves in a few segments rather than one per word.
    if (pending_.empty()) pendingSince_ = coarseNow();
    pending_.push_back(static_cast<char>(c));
    if (pending_.size() >= kWireChunk) flushOutput();
    return true;
}

size_t TelnetModem::transmitSome(std::span<const uint8_t> data) {
    if (state_ != State::Connected) {
        for (uint8_t c : data) commandChar(c);
        return data.size();
    }
    if (pending_.size() + wire_.size() >= opt_.outputLimit) flushOutput();
    size_t held = pending_.size() + wire_.size();
    size_t n = std::min(data.size(), held < opt_.outputLimit ? opt_.outputLimit - held : 0);
    if (n == 0) return 0;
    if (pending_.empty()) pendingSince_ = coarseNow();
    pending_.append(reinterpret_cast<const char*>(data.data()), n);
    if (pending_.size() >= kWireChunk) flushOutput();
    return n;
}

size_t TelnetModem::writeBlock(std::span<const uint8_t> data) {
    if (state_ != State::Connected) {
        for (uint8_t c : data) commandChar(c);
        return data.size();
    }
    size_t room =
        opt_.outputLimit > pending_.size() + wire_.size() ? opt_.outputLimit - pending_.size() - wire_.size() : 0;
    size_t n = std::min(room, data.size());
    pending_.append(reinterpret_cast<const char*>(data.data()), n);
    flushOutput();
    return n;
}

void TelnetModem::purgeOutput() { pending_.clear(); }

void TelnetModem::flush() {
    if (state_ == State::Connected && !pending_.empty()) flushOutput();
}

void TelnetModem::service() {
    if (listenFd_ < 0) return;
    auto now = Clock::now();
    nextLook_ = now + std::chrono::milliseconds(opt_.lookIntervalMs);
    // One look at what is ready spares a failed accept and a failed read on every call.
    epoll_event ready[4];
    bool newCaller = false, callReady = false;
    int n = epoll_wait(epollFd_, ready, 4, 0);
    for (int i = 0; i < n; ++i) {
        if (ready[i].data.fd == listenFd_)
            newCaller = true;
        else if (ready[i].data.fd == callFd_)
            callReady = true;
    }
    // The current call first: a caller who has just hung up must be let go before the next one is
    // taken, or the next one would hear busy.
    if (state_ == State::Ringing) {
        if (callReady && callerGone()) dropCaller();
        if (state_ == State::Ringing && now >= nextRing_) ring(now);
    } else if (state_ == State::Connected) {
        if (callReady) readCaller();
        bool due = !pending_.empty() && now - pendingSince_ >= std::chrono::milliseconds(opt_.flushDelayMs);
        if (state_ == State::Connected && (due || !wire_.empty() || kernelHolds_)) flushOutput();
    }
    if (newCaller) acceptCallers();
    if (state_ == State::Connected && stalled_ &&
        now - stalledSince_ >= std::chrono::milliseconds(opt_.stallTimeoutMs)) {
        dropCaller();
    }
    updateInterest();
}

int TelnetModem::nextTimeoutMs() const {
    using std::chrono::milliseconds;
    auto now = Clock::now();
    auto until = [&](Clock::time_point t) {
        auto ms = std::chrono::ceil<milliseconds>(t - now).count();
        return static_cast<int>(std::clamp<long long>(ms, 0, 24 * 3600 * 1000));
    };
    if (state_ == State::Ringing) {
        if (!opt_.ringText.empty()) return until(nextRing_);
        // The ring indicator changes at every half interval.
        int half = std::max(opt_.ringIntervalMs, 2) / 2;
        auto since = std::chrono::duration_cast<milliseconds>(now - ringStarted_).count();
        return static_cast<int>(half - since % half);
    }
    if (state_ == State::Connected) {
        int ms = -1;
        if (stalled_) ms = until(stalledSince_ + milliseconds(opt_.stallTimeoutMs));
        // Held-back output is due after the flush delay (the board flushes before it waits anyway);
        // behind output the socket has refused, the socket's room wakes the wait instead.
        if (!pending_.empty() && wire_.empty()) {
            int flushMs = until(pendingSince_ + milliseconds(opt_.flushDelayMs));
            ms = ms < 0 ? flushMs : std::min(ms, flushMs);
        }
        return ms;
    }
    return -1;
}

bool TelnetModem::callerGone() const {
    if (callFd_ < 0) return true;
    pollfd p{callFd_, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void TelnetModem::acceptCallers() {
    for (;;) {
        sockaddr_storage sa{};
        socklen_t len = sizeof sa;
        int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // EAGAIN, or an aborted connection: nothing more to take now
        // The call in progress may have ended without the board having looked yet.
        if (state_ != State::Idle && callerGone()) dropCaller();
        if (state_ != State::Idle || offHook_) {
            refuseCaller(fd, peerAddress(sa));
            continue;
        }
        takeCaller(fd, sa);
    }
}

void TelnetModem::takeCaller(int fd, const sockaddr_storage& sa) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A small kernel buffer keeps the output the board may still purge in our own hands.
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    kernelHolds_ = false;
    callFd_ = fd;
    callerAddress_ = peerAddress(sa);
    callInterest_ = 0;
    epoll_event ev{};
    ev.data.fd = fd;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    if (answering_) {
        // The board answered already and waits for carrier: no ring, the call is on at once.
        answering_ = false;
        state_ = State::Ringing;
        answer();
        return;
    }
    state_ = State::Ringing;
    firstRingDone_ = false;
    ringStarted_ = Clock::now();
    nextRing_ = ringStarted_;
    updateInterest();
}

void TelnetModem::refuseCaller(int fd, const std::string& address) {
    (void)!send(fd, opt_.busyText.data(), opt_.busyText.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Whatever the caller already sent is read first, so the close is an orderly one and he gets the text.
    char sink[512];
    while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {}
    shutdown(fd, SHUT_WR);
    close(fd);
    if (busyNotice_) busyNotice_(address);
}

void TelnetModem::ring(Clock::time_point now) {
    if (!opt_.ringText.empty()) deliver("\r\n" + opt_.ringText + "\r\n");
    if (!firstRingDone_ && !opt_.callerIdPrefix.empty()) deliver(opt_.callerIdPrefix + callerAddress_ + "\r\n");
    firstRingDone_ = true;
    auto interval = std::chrono::milliseconds(std::max(opt_.ringIntervalMs, 1));
    while (nextRing_ <= now) nextRing_ += interval;
}

void TelnetModem::deliver(std::string_view text) { input_.insert(input_.end(), text.begin(), text.end()); }

void TelnetModem::commandChar(uint8_t c) {
    if (c == '\r') {
        answering_ = false;  // any command ends a wait for a caller to answer
        std::string line = upper(command_);
        command_.clear();
        if (line.starts_with("AT")) runCommand(line);
        return;
    }
    if (c == '\n' || command_.size() >= 80) return;
    command_ += static_cast<char>(c);
}

void TelnetModem::runCommand(const std::string& line) {
    if (line == upper(opt_.answerCommand)) {
        if (state_ == State::Ringing) {
            answer();
        } else {
            deliver("\r\nNO CARRIER\r\n");
            answering_ = !offHook_;
        }
        return;
    }
    // The hook commands: H or H0 on hook, H1 off hook (busy), Z resets to on hook.
    for (size_t i = 2; i < line.size(); ++i) {
        if (line[i] == 'H') offHook_ = i + 1 < line.size() && line[i + 1] == '1';
        if (line[i] == 'Z') offHook_ = false;
    }
    if (offHook_ && state_ == State::Ringing) {
        refuseCaller(callFd_, callerAddress_);
        callFd_ = -1;
        state_ = State::Idle;
    }
    deliver("\r\nOK\r\n");
}

void TelnetModem::answer() {
    state_ = State::Connected;
    deliver("\r\n" + opt_.resultText + "\r\n");
    remoteBinary_ = false;
    afterCr_ = false;
    terminal_ = {};
    stalled_ = false;
    pending_.clear();
    wire_.clear();
    telnet_ = telnet_init(kTelopts, &TelnetModem::telnetEvent, 0, this);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
    flushOutput();
    updateInterest();
}

void TelnetModem::readCaller() {
    char buf[4096];
    while (state_ == State::Connected && input_.size() < opt_.inputLimit) {
        ssize_t n = recv(callFd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            telnet_recv(telnet_, buf, static_cast<size_t>(n));
            // Replies the caller's requests provoke: sent as they come, and dropped with him when he
            // provokes more than he reads.
            if (wire_.size() >= kWireChunk) flushOutput();
            if (state_ == State::Connected && pending_.size() + wire_.size() > opt_.outputLimit + opt_.protocolLimit) {
                dropCaller();
                return;
            }
            // A short read took all there was: the next readiness says when there is more.
            if (static_cast<size_t>(n) < sizeof buf) return;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0 && errno == EINTR) continue;
        dropCaller();  // the caller closed the connection, or it broke
    }
}

void TelnetModem::telnetEvent(telnet_t* t, telnet_event_t* ev, void* self) {
    auto* m = static_cast<TelnetModem*>(self);
    switch (ev->type) {
        case TELNET_EV_DATA: m->receivedData(ev->data.buffer, ev->data.size); break;
        case TELNET_EV_SEND: m->wire_.append(ev->data.buffer, ev->data.size); break;
        case TELNET_EV_WILL:
            if (ev->neg.telopt == TELNET_TELOPT_BINARY) m->remoteBinary_ = true;
            // A client that will tell its terminal type tells it when asked.
            if (ev->neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(t);
            break;
        case TELNET_EV_SUBNEGOTIATION:
            if (ev->sub.telopt == TELNET_TELOPT_NAWS) m->receivedWindowSize(ev->sub.buffer, ev->sub.size);
            break;
        case TELNET_EV_TTYPE:
            if (ev->ttype.cmd == TELNET_TTYPE_IS && ev->ttype.name) m->receivedTerminalType(ev->ttype.name);
            break;
        case TELNET_EV_WONT:
            if (ev->neg.telopt == TELNET_TELOPT_BINARY) m->remoteBinary_ = false;
            break;
        default: break;  // other options are refused by the table; protocol errors are survived, not reported
    }
}

void TelnetModem::receivedData(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        auto c = static_cast<uint8_t>(data[i]);
        if (!remoteBinary_) {
            // Enter from a text-mode client is CR NUL or CR LF: the board sees one CR.
            bool fold = afterCr_ && (c == 0 || c == '\n');
            afterCr_ = c == '\r';
            if (fold) continue;
        }
        input_.push_back(c);
    }
}

// NAWS: width and height, 16 bits each, high byte first; 0 for a dimension the client does not know.
void TelnetModem::receivedWindowSize(const char* data, size_t size) {
    if (size != 4) return;
    auto u = [&](size_t i) {
        return static_cast<uint16_t>(static_cast<uint8_t>(data[i]) << 8 | static_cast<uint8_t>(data[i + 1]));
    };
    terminal_.width = u(0);
    terminal_.height = u(2);
}

// The first name a client gives is its own choice of type; printable characters only, kept short.
void TelnetModem::receivedTerminalType(const char* name) {
    if (!terminal_.type.empty()) return;
    std::string type;
    for (const char* p = name; *p && type.size() < kTerminalTypeMax; ++p)
        if (*p > ' ' && *p < 0x7F) type += *p;
    terminal_.type = type;
}

void TelnetModem::flushOutput() {
    if (state_ != State::Connected) return;
    for (;;) {
        if (wire_.size() < kWireChunk && !pending_.empty()) {
            size_t n = std::min(pending_.size(), kWireChunk);
            // Output without the telnet escape byte goes on as it is, as telnet_send would pass it.
            if (std::memchr(pending_.data(), 0xFF, n) == nullptr)
                wire_.append(pending_.data(), n);
            else
                telnet_send(telnet_, pending_.data(), n);
            pending_.consume(n);
        }
        if (wire_.empty()) break;
        ssize_t n = send(callFd_, wire_.data(), wire_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            wire_.consume(static_cast<size_t>(n));
            kernelHolds_ = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        dropCaller();
        return;
    }
    // What the socket still holds matters only once our own queue is empty (a hang-up waits for it).
    if (wire_.empty() && pending_.empty() && kernelHolds_) {
        int queued = 0;
        if (ioctl(callFd_, SIOCOUTQ, &queued) != 0 || queued == 0) kernelHolds_ = false;
    }
    noteBacklog();
    updateInterest();
}

// A caller who reads nothing, or a byte now and then, keeps the output above half the limit: that is
// a stall, however much he takes. Output that falls below half again ends it.
void TelnetModem::noteBacklog() {
    bool backlog = pending_.size() + wire_.size() > opt_.outputLimit / 2;
    if (backlog && !stalled_) stalledSince_ = Clock::now();
    stalled_ = backlog;
}

void TelnetModem::dropCaller() {
    if (callFd_ >= 0) {
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, callFd_, nullptr);
        close(callFd_);
        callFd_ = -1;
    }
    if (telnet_) {
        telnet_free(telnet_);
        telnet_ = nullptr;
    }
    state_ = State::Idle;
    callInterest_ = 0;
    input_.clear();  // what the caller typed and the board did not read goes with him
    terminal_ = {};
    pending_.clear();
    wire_.clear();
    stalled_ = false;
    kernelHolds_ = false;
    command_.clear();
}

void TelnetModem::updateInterest() {
    if (callFd_ < 0) return;
    uint32_t want = EPOLLRDHUP;  // while it rings: only a hang-up wakes the board
    if (state_ == State::Connected) {
        if (input_.size() < opt_.inputLimit) want |= EPOLLIN;
        // Room in the socket matters only for output it has refused; held-back output is sent by flush.
        if (!wire_.empty()) want |= EPOLLOUT;
    }
    if (want == callInterest_) return;
    epoll_event ev{};
    ev.events = want;
    ev.data.fd = callFd_;
    epoll_ctl(epollFd_, EPOLL_CTL_MOD, callFd_, &ev);
    callInterest_ = want;
}

void TelnetModem::setBulkOutput(bool on) {
    if (callFd_ < 0) return;
    setsockopt(callFd_, SOL_SOCKET, SO_SNDBUF, on ? &kBulkSendBuffer : &kSendBuffer, sizeof kSendBuffer);
    int notSent = on ? kBulkNotSent : 0;
    setsockopt(callFd_, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &notSent, sizeof notSent);
}
