// The telnet input path: the bytes a caller sends reach the board through the telnet virtual modem of
// a real loopback connection. One modem listens for the whole run; each input is one call: ring,
// answer, the input sent in chunks while the board echoes all it receives, then the caller hangs up
// and the modem must notice. The first input byte picks the chunk size (low six bits) and the caller:
// - a raw caller (bit 6 clear) sends the rest as it stands, protocol bytes and all: the board receives
//   no more than was sent, and without IAC (0xFF) exactly that, a CR NUL or CR LF folded to CR;
// - a correct client (bit 6 set) escapes 0xFF as IAC IAC and, with bit 7, first asks for binary: the
//   board receives the rest exactly (binary), or with CR NUL and CR LF folded (text mode).
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "platform/telnetmodem.h"

using namespace vlmr;

namespace {

constexpr uint8_t kIac = 0xFF;
constexpr uint8_t kWill = 0xFB;
constexpr uint8_t kTelnetBinary = 0;

TelnetModem& modem() {
    static TelnetModem m([] {
        TelnetModemOptions o;
        o.port = 0;
        o.ringIntervalMs = 60000;  // one ring per call
        return o;
    }());
    return m;
}

// Lets the modem work: a wait of at most `ms` on its descriptor, as the key wait does, then its work
// (also when nothing woke the wait, so that no ring or hang-up waits for a clock tick). True when the
// descriptor was readable.
bool pump(TelnetModem& m, int ms) {
    pollfd p{m.waitFd(), POLLIN, 0};
    bool ready = poll(&p, 1, ms) > 0;
    m.service();
    return ready;
}

std::string drain(TelnetModem& m) {
    std::string got;
    for (int c; (c = m.receive()) >= 0;) got += static_cast<char>(c);
    return got;
}

void discardWhatArrives(int fd) {
    char sink[4096];
    while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {}
}

// The loopback address the next call comes from: each call from another one, so that the closed
// calls waiting out their TIME_WAIT never use up the ports of one address.
in_addr nextCallerAddress() {
    static uint32_t calls = 0;
    uint32_t n = calls++ % (250 * 250);
    return in_addr{htonl((127u << 24) | (1u << 16) | ((n / 250 + 1) << 8) | (n % 250 + 1))};
}

int callModem(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    fuzzCheck(fd >= 0, "a caller socket can be made");
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr = nextCallerAddress();
    fuzzCheck(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0,
              std::string("the caller takes a loopback address: ") + std::strerror(errno));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (rc != 0 && errno == EINTR) {
        // libFuzzer's timer interrupted the connect, which goes on: wait for it to end.
        pollfd p{fd, POLLOUT, 0};
        while (poll(&p, 1, 1000) < 0 && errno == EINTR) {}
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        rc = err == 0 ? 0 : -1;
        errno = err;
    }
    fuzzCheck(rc == 0, std::string("the caller reaches the modem: ") + std::strerror(errno));
    int one = 1;  // each chunk leaves at once, as a caller's keystrokes do
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// What the board must receive from input without IAC bytes sent by a caller in text mode.
std::string textModeReceived(std::string_view sent) {
    std::string out;
    bool afterCr = false;
    for (char c : sent) {
        bool folded = afterCr && (c == '\0' || c == '\n');
        afterCr = c == '\r';
        if (!folded) out += c;
    }
    return out;
}

// What a correct client puts on the wire for `payload`.
std::string escaped(std::string_view payload, bool askBinary) {
    std::string wire;
    if (askBinary) wire = {static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(kTelnetBinary)};
    for (char c : payload) {
        wire += c;
        if (static_cast<uint8_t>(c) == kIac) wire += c;
    }
    return wire;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzCheck(modem().listen(), "the modem listens on loopback");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TelnetModem& m = modem();
    size_t chunk = 1 + (data[0] & 0x3F);
    bool correctClient = data[0] & 0x40, askBinary = data[0] & 0x80;
    std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string wire = correctClient ? escaped(payload, askBinary) : std::string(payload);
    std::string_view sent = wire;

    // What the board must receive; unknown for a raw caller's protocol bytes.
    std::optional<std::string> expected;
    if (correctClient)
        expected = askBinary ? std::string(payload) : textModeReceived(payload);
    else if (sent.find(static_cast<char>(kIac)) == std::string_view::npos)
        expected = textModeReceived(sent);

    int caller = callModem(m.boundPort());
    bool ringing = false;
    for (int i = 0; i < 2000 && !ringing; ++i) {
        pump(m, 1);
        ringing = drain(m).find("RING") != std::string::npos;
    }
    fuzzCheck(ringing, "a call rings");
    for (char c : std::string_view("ATA\r")) m.transmit(static_cast<uint8_t>(c));
    fuzzCheck(m.status().carrier, "the answer command connects");
    (void)drain(m);  // the result text

    std::string got;
    // What the board does with keys: takes them, echoes them while the call lasts (after it, what it
    // sends are modem commands), and lets the output go as it waits for more.
    auto takeAndEcho = [&] {
        std::string now = drain(m);
        if (m.status().carrier) {
            for (char c : now) m.transmit(static_cast<uint8_t>(c));
            m.flush();
        }
        got += now;
        discardWhatArrives(caller);
    };
    for (size_t at = 0; at < sent.size(); at += chunk) {
        std::string_view part = sent.substr(at, chunk);
        while (!part.empty()) {
            ssize_t n = send(caller, part.data(), part.size(), MSG_NOSIGNAL);
            fuzzCheck(n > 0 || errno == EINTR, std::string("the caller's bytes are sent: ") + std::strerror(errno));
            if (n > 0) part.remove_prefix(static_cast<size_t>(n));
        }
        pump(m, 0);
        takeAndEcho();
    }
    // The caller waits for all he sent to be taken (what a caller leaves unread goes with his call),
    // or, when that is unknown, until the line has been quiet for a while.
    for (int i = 0, quiet = 0; i < 2000 && quiet < 2 && m.status().carrier; ++i) {
        if (expected && got.size() >= expected->size()) break;
        size_t before = got.size();
        bool ready = pump(m, 1);
        takeAndEcho();
        quiet = ready || got.size() != before ? 0 : quiet + 1;
    }
    shutdown(caller, SHUT_WR);
    bool carrier = true;
    for (int i = 0; i < 2000 && carrier; ++i) {
        pump(m, 2);
        carrier = m.status().carrier;
        takeAndEcho();
    }
    fuzzCheck(!carrier, "the modem notices the caller hanging up");
    close(caller);
    m.setDtr(false);

    if (expected)
        fuzzCheck(got == *expected, correctClient ? (askBinary ? "a binary caller's bytes arrive exactly"
                                                               : "a text-mode caller's bytes arrive with Enter folded")
                                                  : "without IAC the board receives what was sent");
    else
        fuzzCheck(got.size() <= sent.size(), "the board never receives more than was sent");
    return 0;
}
