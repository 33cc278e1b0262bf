/*
 * A loopback TCP client and the loops that drive a line from the test's own thread. Each timed
 * wait fixes one steady-clock deadline at its start and gives poll() what is left of it, so data
 * arriving in pieces does not stretch the total. The client's calls do not service the line: a
 * test has to pump it between a client's send and the board's receive.
 */
#include "netclient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace vlmr {

namespace {
using Clock = std::chrono::steady_clock;
// Clamped at 0 because poll() takes a negative timeout as "wait for ever".
int msLeft(Clock::time_point end) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<int>(std::max<long long>(ms, 0));
}
}  // namespace

NetClient::NetClient(uint16_t port, int receiveBuffer) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before connect(), since the TCP window scale is agreed in the handshake.
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) throw std::runtime_error("connect");
}

NetClient::~NetClient() { close(fd_); }

void NetClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would
        // end the whole test program.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

std::string NetClient::read(int ms, size_t atLeast) {
    std::string got;
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < atLeast) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, msLeft(end)) <= 0) break;
        char buf[4096];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

bool NetClient::closedWithin(int ms, std::string* heard) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, msLeft(end)) <= 0) return false;
        char buf[4096];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        // 0 is an orderly close and a negative result an error such as a reset; both count as
        // closed.
        if (n <= 0) return true;
        if (heard) heard->append(buf, static_cast<size_t>(n));
    }
}

bool pumpUntil(Line& line, const std::function<bool()>& done, int ms) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        int left = msLeft(end);
        // Asked once more, as the last service() may have brought the condition about.
        if (left == 0) return done();
        // Sleeps at most 50 ms, so `done` is asked again even when the descriptor stays quiet. A
        // negative next timeout sets no limit.
        int wait = std::min(left, 50);
        int next = line.nextTimeoutMs();
        if (next >= 0) wait = std::min(wait, next);
        pollfd p{line.waitFd(), POLLIN, 0};
        // Without a descriptor the count is 0 and poll() is a plain sleep.
        poll(&p, line.waitFd() >= 0 ? 1 : 0, wait);
        line.service();
    }
    return true;
}

void pumpFor(Line& line, int ms) {
    pumpUntil(
        line, [] { return false; }, ms);
}

std::string drain(Line& line) {
    std::string got;
    for (int c; (c = line.receive()) >= 0;) got += static_cast<char>(c);
    return got;
}

void sendText(Line& line, std::string_view text) {
    for (char c : text) line.transmit(static_cast<uint8_t>(c));
}

void answerCall(Line& modem) {
    std::string got;
    // A failed ASSERT leaves this helper only; the calling test runs on.
    ASSERT_TRUE(pumpUntil(modem, [&] {
        got += drain(modem);
        return got.find("RING") != std::string::npos;
    }));
    sendText(modem, "ATA\r");
    drain(modem);
    ASSERT_TRUE(modem.status().carrier);
}

}  // namespace vlmr
