#include "platform/socketconnection.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vlmr {

namespace {

// The kernel's send buffer for a call, and for the bulk of an outside program's transfer.
constexpr int kSendBuffer = 16 * 1024;
constexpr int kBulkSendBuffer = 512 * 1024;
// Of that bulk, what the kernel holds not yet sent: output the board can no longer take back when the
// caller cancels a transfer (0 is the system's default, no limit).
constexpr int kBulkNotSent = 64 * 1024;

}  // namespace

void callSocketOptions(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
}

void bulkSocketOptions(int fd, bool on) {
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, on ? &kBulkSendBuffer : &kSendBuffer, sizeof kSendBuffer);
    int notSent = on ? kBulkNotSent : 0;
    setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &notSent, sizeof notSent);
}

SocketConnection::SocketConnection(int fd, std::string address) : ModemConnection(std::move(address)), fd_(fd) {}

SocketConnection::~SocketConnection() {
    if (fd_ >= 0) close(fd_);
}

bool SocketConnection::gone() const {
    if (fd_ < 0) return true;
    pollfd p{fd_, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void SocketConnection::start() {
    callSocketOptions(fd_);
    kernelHolds_ = false;
}

ModemConnection::Read SocketConnection::read(std::deque<uint8_t>& in) {
    char buf[4096];
    for (;;) {
        ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            decode(buf, static_cast<size_t>(n), in);
            // A short read took all there was: the next readiness says when there is more.
            return static_cast<size_t>(n) < sizeof buf ? Read::Done : Read::More;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::Nothing;
        if (n < 0 && errno == EINTR) continue;
        return Read::Closed;
    }
}

ModemConnection::Sent SocketConnection::send() {
    for (;;) {
        ssize_t n = ::send(fd_, wire_.data(), wire_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            wire_.consume(static_cast<size_t>(n));
            kernelHolds_ = true;
            return Sent::Some;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Sent::Blocked;
        return Sent::Broken;
    }
}

void SocketConnection::lookSent() {
    if (!kernelHolds_) return;
    int queued = 0;
    if (ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued == 0) kernelHolds_ = false;
}

void SocketConnection::refuse(std::string_view busyText) {
    (void)!::send(fd_, busyText.data(), busyText.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    char sink[512];
    while (recv(fd_, sink, sizeof sink, MSG_DONTWAIT) > 0) {}
    shutdown(fd_, SHUT_WR);
    close(fd_);
    fd_ = -1;
}

void SocketConnection::setBulkOutput(bool on) { bulkSocketOptions(fd_, on); }

}  // namespace vlmr
