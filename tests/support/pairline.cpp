#include "tests/support/pairline.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vlmr {

PairLine::PairLine() { reconnect(); }

void PairLine::reconnect() {
    if (boardFd_ >= 0) close(boardFd_);
    hangUpCaller();
    boardFd_ = -1;
    peerGone_ = false;
    boardHungUp_ = false;
    outputRefused_ = false;
    inbox_.clear();
    dtr = true;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
        boardFd_ = fds[0];
        callerFd_ = fds[1];
        fcntl(boardFd_, F_SETFL, O_NONBLOCK);
    }
}

PairLine::~PairLine() {
    if (boardFd_ >= 0) close(boardFd_);
    if (callerFd_ >= 0) close(callerFd_);
}

void PairLine::fill() {
    char buf[512];
    for (;;) {
        ssize_t n = read(boardFd_, buf, sizeof buf);
        if (n > 0) {
            inbox_.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) peerGone_ = true;
        return;
    }
}

void PairLine::setDtr(bool raised) {
    dtr = raised;
    if (!raised && !boardHungUp_) {
        fill();
        inbox_.clear();  // what the caller sent and the board did not read goes with the call
        // The board's end closes; what it sent before stays for the caller to read, who then sees
        // the line end (closing the caller's end here would throw away what he had not read yet).
        if (boardFd_ >= 0) ::shutdown(boardFd_, SHUT_RDWR);
        boardHungUp_ = true;
    }
}

LineStatus PairLine::status() {
    fill();
    LineStatus s;
    s.charWaiting = !inbox_.empty();
    s.carrier = !peerGone_ && !boardHungUp_ && callerFd_ >= 0;
    s.ring = ring;
    return s;
}

int PairLine::receive() {
    fill();
    if (inbox_.empty()) return -1;
    uint8_t c = static_cast<uint8_t>(inbox_[0]);
    inbox_.erase(0, 1);
    return c;
}

bool PairLine::transmit(uint8_t c) {
    if (peerGone_ || boardHungUp_) return true;  // nobody listens: the byte is lost, as on a dead line
    outputRefused_ = ::send(boardFd_, &c, 1, MSG_NOSIGNAL) != 1;
    return !outputRefused_;
}

size_t PairLine::readBlock(std::span<uint8_t> out) {
    fill();
    size_t n = std::min(out.size(), inbox_.size());
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(inbox_[i]);
    inbox_.erase(0, n);
    return n;
}

size_t PairLine::writeBlock(std::span<const uint8_t> data) {
    if (peerGone_ || boardHungUp_) return data.size();
    ssize_t n = ::send(boardFd_, data.data(), data.size(), MSG_NOSIGNAL);
    outputRefused_ = n <= 0 && !data.empty();
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void PairLine::send(std::string_view text) {
    if (callerFd_ < 0) return;
    // A board that hung up closes the line: typing into it then is no signal that ends the test.
    [[maybe_unused]] ssize_t n = ::send(callerFd_, text.data(), text.size(), MSG_NOSIGNAL);
}

std::string PairLine::received() {
    std::string out;
    if (callerFd_ < 0) return out;
    char buf[4096];
    pollfd p{callerFd_, POLLIN, 0};
    while (poll(&p, 1, 20) > 0) {
        ssize_t n = read(callerFd_, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

std::string PairLine::receivedDuring(const std::function<void()>& boardSide) {
    std::string out;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        while (!done) out += received();
        out += received();
    });
    try {
        boardSide();
    } catch (...) {
        done = true;
        reader.join();
        throw;
    }
    done = true;
    reader.join();
    return out;
}

std::string PairLine::converse(const std::vector<Step>& steps, const std::function<void()>& boardSide) {
    std::string out;
    std::atomic<bool> done = false;
    size_t step = 0;
    std::thread caller([&] {
        size_t from = 0;
        // Types the answer of each step whose text has come; with `type` false only counts them.
        auto answer = [&](bool type) {
            while (step < steps.size()) {
                size_t at = steps[step].first.empty() ? from : out.find(steps[step].first, from);
                if (at == std::string::npos) break;
                from = at + steps[step].first.size();
                if (type) send(steps[step].second);
                ++step;
            }
        };
        while (!done) {
            answer(true);
            out += received();
        }
        out += received();
        answer(false);  // what the board sent as it ended came, though too late to be answered
    });
    // A prompt that never came is the test's failure, however the board side ended.
    auto unanswered = [&] {
        if (step < steps.size())
            ADD_FAILURE() << "the caller waited in vain for \"" << steps[step].first << "\"; the board sent:\n" << out;
    };
    try {
        boardSide();
    } catch (...) {
        done = true;
        caller.join();
        unanswered();
        throw;
    }
    done = true;
    caller.join();
    unanswered();
    return out;
}

void PairLine::hangUpCaller() {
    if (callerFd_ >= 0) {
        close(callerFd_);
        callerFd_ = -1;
    }
}

}  // namespace vlmr
