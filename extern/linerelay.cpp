#include "extern/linerelay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <span>
#include <vector>

#include "core/board.h"
#include "core/controlchars.h"
#include "platform/line.h"
#include "term/carrier.h"
#include "term/linewait.h"
#include "term/modem.h"

namespace vlmr {

namespace {

constexpr size_t kRelayBlock = 64 * 1024;
// How long the relay sleeps when the line's output is full and the line gives no descriptor to wait on.
constexpr int kLineFullWaitMs = 5;
constexpr int kCancelRun = 5;
// How long a program may go on after the caller's cancel before it is hung up.
constexpr auto kAfterCancel = std::chrono::seconds(5);

class Relay {
public:
    Relay(Board& b, int fd, Process& p, OnCancel onCancel) : b_(b), fd_(fd), p_(p), onCancel_(onCancel) {}

    int run() {
        std::vector<uint8_t> buf(kRelayBlock);
        for (;;) {
            // The call ends once the board has its files back (runOutside): the program is hung up here.
            if (b_.call.online && !haveCarrier(b_)) return hangUpChild();
            pushToLine();
            pushToChild();
            pollfd fds[3];
            nfds_t n = 0;
            int childSlot = -1, lineSlot = -1, pidSlot = -1;
            short childEvents = 0;
            if (toLine_.empty()) childEvents |= POLLIN;
            if (!toChild_.empty()) childEvents |= POLLOUT;
            childSlot = static_cast<int>(n);
            fds[n++] = {childClosed_ ? -1 : fd_, childEvents, 0};
            if (b_.line && b_.line->waitFd() >= 0) {
                lineSlot = static_cast<int>(n);
                fds[n++] = {b_.line->waitFd(), POLLIN, 0};
            }
            if (p_.pidFd >= 0) {
                pidSlot = static_cast<int>(n);
                fds[n++] = {p_.pidFd, POLLIN, 0};
            }
            int timeout = 100;
            if (!toLine_.empty()) timeout = kLineFullWaitMs;
            if (b_.line) {
                int lineMs = b_.line->nextTimeoutMs();
                if (lineMs >= 0 && lineMs < timeout) timeout = lineMs;
            }
            int ready = poll(fds, n, timeout);
            if (ready < 0 && errno != EINTR) break;
            if (lineSlot >= 0 && (fds[lineSlot].revents & (POLLIN | POLLHUP | POLLERR))) b_.line->service();
            if (fds[childSlot].revents & (POLLIN | POLLHUP)) {
                if (!readChild(buf)) childClosed_ = true;
            }
            if (b_.line) {
                size_t got = b_.line->readBlock(buf);
                toChild_.insert(toChild_.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got));
                watchForCancel(std::span<const uint8_t>(buf.data(), got));
            }
            if (cancelled_ && std::chrono::steady_clock::now() > cancelledAt_ + kAfterCancel) return hangUpChild();
            if ((pidSlot >= 0 && fds[pidSlot].revents) || childClosed_ || p_.pidFd < 0) {
                int code = pollProcess(p_);
                if (code >= 0) {
                    drainChild(buf);
                    return code;
                }
                if (childClosed_ && p_.pidFd < 0) return waitProcess(p_);
            }
        }
        return waitProcess(p_);
    }

private:
    // The caller's cancel ends what a transfer program sends there and then: its output still on the
    // way (in its socket, the relay and the line) is dropped, not sent after the cancel.
    void watchForCancel(std::span<const uint8_t> fromCaller) {
        if (onCancel_ != OnCancel::StopOutput || cancelled_) return;
        for (uint8_t c : fromCaller) {
            canRun_ = c == CAN ? canRun_ + 1 : 0;
            if (canRun_ < kCancelRun) continue;
            cancelled_ = true;
            cancelledAt_ = std::chrono::steady_clock::now();
            toLine_.clear();
            lineSent_ = 0;
            b_.line->purgeOutput();
            return;
        }
    }

    bool readChild(std::vector<uint8_t>& buf) {
        ssize_t got = read(fd_, buf.data(), buf.size());
        if (got > 0) {
            if (!cancelled_) toLine_.insert(toLine_.end(), buf.begin(), buf.begin() + got);
            return true;
        }
        return got < 0 && (errno == EAGAIN || errno == EINTR);
    }

    void pushToLine() {
        if (toLine_.empty() || !b_.line) return;
        size_t n =
            b_.line->writeBlock(std::span<const uint8_t>(toLine_.data() + lineSent_, toLine_.size() - lineSent_));
        lineSent_ += n;
        if (lineSent_ == toLine_.size()) {
            toLine_.clear();
            lineSent_ = 0;
        }
    }

    void pushToChild() {
        if (toChild_.empty()) return;
        ssize_t n = write(fd_, toChild_.data(), toChild_.size());
        if (n > 0)
            toChild_.erase(toChild_.begin(), toChild_.begin() + n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            toChild_.clear();  // nobody reads any more
    }

    // The program has ended: what it wrote last still goes to the caller, while he is there.
    void drainChild(std::vector<uint8_t>& buf) {
        if (cancelled_) return;
        while (!childClosed_ && readChild(buf) && !toLine_.empty()) writeRest();
        writeRest();
    }

    void writeRest() {
        while (lineSent_ < toLine_.size() && !(b_.call.online && !haveCarrier(b_))) {
            pushToLine();
            if (!toLine_.empty()) waitDevices(b_, kLineFullWaitMs, false);
        }
        toLine_.clear();
        lineSent_ = 0;
    }

    // The program's exit code.
    int hangUpChild() {
        // the program sees its line close, as a modem's hang-up would show it
        shutdown(fd_, SHUT_RDWR);
        if (p_.pid > 0) kill(p_.pid, SIGHUP);
        return waitProcess(p_);
    }

    Board& b_;
    int fd_;
    Process& p_;
    OnCancel onCancel_;
    std::vector<uint8_t> toLine_, toChild_;
    size_t lineSent_ = 0;
    bool childClosed_ = false;
    int canRun_ = 0;
    bool cancelled_ = false;
    std::chrono::steady_clock::time_point cancelledAt_;
};

}  // namespace

int runWithLine(Board& b, ProcessSpec spec, OnCancel onCancel) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -errno;
    spec.stdioFd = pair[1];
    Process p = startProcess(spec);
    close(pair[1]);
    if (p.pid < 0) {
        close(pair[0]);
        return -(p.error ? p.error : EINVAL);
    }
    fcntl(pair[0], F_SETFL, O_NONBLOCK);
    struct Bulk {
        Line* line;
        explicit Bulk(Line* l) : line(l) {
            if (line) line->setBulkOutput(true);
        }
        ~Bulk() {
            if (line) line->setBulkOutput(false);
        }
    } bulk(b.line);
    int code;
    try {
        code = Relay(b, pair[0], p, onCancel).run();
    } catch (...) {
        close(pair[0]);
        throw;
    }
    close(pair[0]);
    return code;
}

}  // namespace vlmr
