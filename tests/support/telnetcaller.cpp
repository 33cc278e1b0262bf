/*
 * Plays a scripted caller on a connected socket, then relays bytes between that socket and a child
 * program, with libtelnet translating in between. Both phases share one Session, which libtelnet
 * hands back to the event callback: decoded data collects in `heard` until `programFd` is set and
 * in `toProgram` from then on, while encoded bytes go straight to the socket. runTelnetCaller
 * works through the prompts first, and only when all were answered starts the program on one end
 * of a socket pair and polls both sides until one of them ends.
 */
#include "tests/support/telnetcaller.h"

#include <arpa/inet.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/process.h"

namespace vlmr {

namespace {

// The second column is what this side agrees to do, the third what it lets the board do: the board
// may echo, the caller will not. The entry with -1 ends the table for libtelnet.
const telnet_telopt_t kCallerTelopts[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

// A write may take only part of the data: of 10 bytes with 6 taken, `p` moves on by 6 and 4 remain
// for the next round. With `n` 0 nothing is written and the result is true.
bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

struct Session {
    int socketFd = -1;
    int programFd = -1;  // -1 while the script runs: data collects in `heard`
    std::string heard;
    telnet_t* telnet = nullptr;
    std::string transferStart;
    bool started = false;
    std::chrono::steady_clock::time_point startedAt{};
    // What one read from the socket held for the program, written at once: an escaped 0xFF splits
    // the data into many pieces, and a write per piece would make the program read a piece at a time.
    std::string toProgram;

    // Needs `programFd` set. A read that held only option negotiation leaves `toProgram` empty,
    // which counts as success.
    bool flushToProgram() {
        bool ok = writeAll(programFd, toProgram.data(), toProgram.size());
        toProgram.clear();
        return ok;
    }

    static void event(telnet_t*, telnet_event_t* ev, void* user) {
        auto* s = static_cast<Session*>(user);
        if (ev->type == TELNET_EV_DATA) {
            if (s->programFd >= 0) {
                // find_first_of matches any single byte of `transferStart`, not the whole
                // sequence; `started` keeps later matches from moving the start time.
                if (!s->started && std::string_view(ev->data.buffer, ev->data.size).find_first_of(s->transferStart) !=
                                       std::string_view::npos) {
                    s->started = true;
                    s->startedAt = std::chrono::steady_clock::now();
                }
                s->toProgram.append(ev->data.buffer, ev->data.size);
            } else
                s->heard.append(ev->data.buffer, ev->data.size);
        } else if (ev->type == TELNET_EV_SEND) {
            writeAll(s->socketFd, ev->data.buffer, ev->data.size);
        }
    }

    // Reads what the board sends for up to `ms`; false when the connection ended.
    bool readSocket(int ms) {
        pollfd p{socketFd, POLLIN, 0};
        // Silence is not an end: a timeout returns true, and the script loop checks its own
        // deadline.
        if (poll(&p, 1, ms) <= 0) return true;
        char buf[65536];
        ssize_t n = read(socketFd, buf, sizeof buf);
        if (n <= 0) return false;
        // The event callback runs inside this call, so `heard` has grown by the time it returns.
        telnet_recv(telnet, buf, static_cast<size_t>(n));
        return true;
    }
};

}  // namespace

int connectLoopback(unsigned short port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    int one = 1;
    // Typed keys and short protocol replies go out at once instead of being held back to be joined
    // with later data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int runTelnetCaller(int socketFd, const TelnetCallerScript& script, const std::vector<std::string>& args,
                    const std::string& directory, std::string* heard, double* transferSeconds, double* fromKeySeconds) {
    Session s;
    s.socketFd = socketFd;
    s.transferStart = script.transferStart;
    s.telnet = telnet_init(kCallerTelopts, &Session::event, 0, &s);
    int result = -1;
    size_t from = 0;
    bool ok = true;
    auto lastKeyAt = std::chrono::steady_clock::now();
    for (const auto& [prompt, keys] : script.answers) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(script.promptTimeoutMs);
        // The search starts at `from`, just past the previous prompt, so the same text asked twice
        // must arrive twice. A prompt that came along with an earlier one is found without another
        // read.
        while (ok && s.heard.find(prompt, from) == std::string::npos) {
            // Short waits of 50 ms let the deadline be noticed even when the board stays silent.
            if (std::chrono::steady_clock::now() > until || !s.readSocket(50)) ok = false;
        }
        if (!ok) break;
        from = s.heard.find(prompt, from) + prompt.size();
        telnet_send(s.telnet, keys.data(), keys.size());
        lastKeyAt = std::chrono::steady_clock::now();
    }
    int pair[2];
    if (ok && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
        ProcessSpec spec;
        spec.args = args;
        spec.directory = directory;
        spec.stdioFd = pair[1];
        spec.quietErrors = true;
        Process p = startProcess(spec);
        // The parent's copy has to go, or the read from pair[0] would never see the end when the
        // program exits.
        close(pair[1]);
        // From here on the event callback routes board data to the program instead of to `heard`.
        s.programFd = pair[0];
        if (p.pid > 0) {
            char buf[65536];
            for (;;) {
                pollfd fds[2] = {{socketFd, POLLIN, 0}, {pair[0], POLLIN, 0}};
                if (poll(fds, 2, 1000) < 0 && errno != EINTR) break;
                // Hang-up and error also lead to the read, whose result then ends the loop.
                if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                    ssize_t n = read(socketFd, buf, sizeof buf);
                    if (n <= 0) break;
                    telnet_recv(s.telnet, buf, static_cast<size_t>(n));
                    if (!s.flushToProgram()) break;
                }
                if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                    ssize_t n = read(pair[0], buf, sizeof buf);
                    if (n <= 0) break;  // the program has ended
                    telnet_send(s.telnet, buf, static_cast<size_t>(n));
                }
            }
            // Closed before waiting: if the board ended the call first, a program still reading
            // sees the end of its input instead of keeping waitProcess blocked.
            close(pair[0]);
            s.programFd = -1;
            result = waitProcess(p);
            auto ended = std::chrono::steady_clock::now();
            // Without a start byte the caller's variable is left untouched.
            if (transferSeconds && s.started)
                *transferSeconds = std::chrono::duration<double>(ended - s.startedAt).count();
            if (fromKeySeconds) *fromKeySeconds = std::chrono::duration<double>(ended - lastKeyAt).count();
        } else {
            close(pair[0]);
        }
    }
    telnet_free(s.telnet);
    if (heard) *heard = s.heard;
    return result;
}

}  // namespace vlmr
