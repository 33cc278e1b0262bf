#include "platform/terminalconsole.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace vlmr {

namespace {

// What the signal handlers and exit() need to put the terminal back. A signal handler can reach no
// object, so this one piece of state is process-wide; there is one console per process.
struct SavedTerminal {
    std::atomic<int> fd{-1};
    termios settings{};
};
SavedTerminal saved;
bool fatalHandlers = false;
bool endingHandlers = false;

const int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
const int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

void restoreAndReraise(int sig) {
    restoreTerminalNow();
    signal(sig, SIG_DFL);
    raise(sig);
}

void installHandlers(bool ending) {
    struct sigaction sa {};
    sa.sa_handler = restoreAndReraise;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    if (!fatalHandlers) {
        fatalHandlers = true;
        std::atexit(restoreTerminalNow);
        for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
    }
    if (ending && !endingHandlers) {
        endingHandlers = true;
        for (int sig : kEndingSignals) sigaction(sig, &sa, nullptr);
    }
}

bool isFinal(char c) { return c >= 0x40 && c <= 0x7e; }

}  // namespace

void restoreTerminalNow() {
    int fd = saved.fd.exchange(-1);
    if (fd >= 0) tcsetattr(fd, TCSAFLUSH, &saved.settings);
}

TerminalConsole::TerminalConsole(int inFd, int outFd, bool ownEndingSignals) : in_(inFd), out_(outFd) {
    termios t{};
    if (!isatty(in_) || tcgetattr(in_, &t) != 0) return;
    saved.settings = t;
    cfmakeraw(&t);
    t.c_oflag |= OPOST;                          // output processing stays as it was...
    t.c_oflag &= ~static_cast<tcflag_t>(ONLCR);  // ...but line feeds get their CR from write()
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(in_, TCSAFLUSH, &t) != 0) return;
    saved.fd = in_;
    raw_ = true;
    installHandlers(!ownEndingSignals);
}

TerminalConsole::~TerminalConsole() {
    if (raw_ && saved.fd == in_) restoreTerminalNow();
}

bool TerminalConsole::sharesStandardError() const {
    if (!raw_) return true;  // headless, the console writes to standard error itself
    struct stat out {
    }, err{};
    return fstat(out_, &out) == 0 && fstat(2, &err) == 0 && out.st_dev == err.st_dev && out.st_ino == err.st_ino &&
           out.st_rdev == err.st_rdev;
}

void TerminalConsole::write(std::string_view text) {
    if (!text.empty()) atLineStart_ = text.back() == '\n';
    int fd = raw_ ? out_ : 2;
    std::string out;
    if (raw_ && isatty(out_)) {
        for (char c : text) {
            if (c == '\n') out += '\r';
            out += c;
        }
        text = out;
    }
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

// Reads what the terminal has, waiting up to `waitMs`; false when nothing came. A terminal that has
// gone away (end of file, hang-up) makes the console headless, so poll is not woken for ever.
bool TerminalConsole::fill(int waitMs) {
    if (!raw_) return false;
    pollfd p{in_, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return false;
    char buf[256];
    ssize_t n = read(in_, buf, sizeof buf);
    if (n > 0) {
        pending_.append(buf, static_cast<size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    restoreTerminalNow();
    raw_ = false;
    return false;
}

bool TerminalConsole::keyWaiting() {
    if (pending_.empty()) fill(0);
    return !pending_.empty();
}

int TerminalConsole::next() {
    if (pending_.empty()) return -1;
    auto c = static_cast<unsigned char>(pending_.front());
    pending_.erase(0, 1);
    return c;
}

int TerminalConsole::getKey() {
    if (pending_.empty() && !fill(0)) return -1;
    if (pending_.front() != '\x1b') return next();
    // An escape sequence comes in one burst; an ESC with nothing after it is the Escape key.
    if (pending_.size() == 1 && !fill(30)) return next();
    char kind = pending_[1];
    if (kind != '[' && kind != 'O') return next();
    size_t end = 2;
    if (kind == '[' && (pending_.size() > 2 || fill(30)) && pending_[2] == '[') end = 3;  // ESC [ [ A: Linux F1
    for (;;) {
        if (end >= pending_.size() && !fill(30)) break;  // a cut-off sequence: drop what came
        if (kind == 'O' || isFinal(pending_[end])) {
            ++end;
            break;
        }
        ++end;
    }
    pending_.erase(0, std::min(end, pending_.size()));
    return 0;
}

}  // namespace vlmr
