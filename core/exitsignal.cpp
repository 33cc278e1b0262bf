#include "core/exitsignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "core/board.h"
#include "core/exit.h"

namespace vlmr {

namespace {

// A signal handler can reach nothing but process-wide state: the flag and the pipe's write end.
volatile sig_atomic_t g_signalled = 0;
int g_wakeWriteFd = -1;

void onExitSignal(int) {
    int saved = errno;
    g_signalled = 1;
    if (g_wakeWriteFd >= 0) {
        char byte = 1;
        ssize_t n = write(g_wakeWriteFd, &byte, 1);  // a full pipe already wakes the reader
        (void)n;
    }
    errno = saved;
}

}  // namespace

void installExitSignals(Board& b) {
    if (b.exitSignalFd < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            b.exitSignalFd = fds[0];
            g_wakeWriteFd = fds[1];
        }
    }
    struct sigaction sa {};
    sa.sa_handler = onExitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
    // A caller who drops the connection must not end the board through a write to a closed socket.
    signal(SIGPIPE, SIG_IGN);
}

bool exitSignalPending() { return g_signalled != 0; }

void checkExitSignal(Board& b) {
    if (!exitSignalPending()) return;
    clearExitSignal(b);
    b.signalledExit = true;
    shutdown(kSignalExitCode);
}

void clearExitSignal(Board& b) {
    g_signalled = 0;
    if (b.exitSignalFd >= 0) {
        char buf[64];
        while (read(b.exitSignalFd, buf, sizeof buf) > 0) {}
    }
}

}  // namespace vlmr
