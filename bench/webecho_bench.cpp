// The echo of a keystroke through the board on the web line (the virtual modem over its WebSocket
// transport, the board's own key wait) beside a plain WebSocket echo server made with the same library
// (libwebsockets, its own poll loop in a thread), measured in the same run: both medians and their
// ratio. Each key goes as a masked binary frame, as a browser sends it.
#include <libwebsockets.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/board.h"
#include "platform/virtualmodem.h"
#include "platform/webtransport.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/modem.h"

#include "bench/benchnet.h"
#include "tests/support/telnetcaller.h"

using namespace vlmr;

namespace {

using Steady = std::chrono::steady_clock;

bool handshake(int fd) {
    const char request[] =
        "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (write(fd, request, sizeof request - 1) != static_cast<ssize_t>(sizeof request - 1)) return false;
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && read(fd, &c, 1) == 1) head += c;
    return head.starts_with("HTTP/1.1 101");
}

// Sends one key in a masked binary frame and waits until it comes back. Microseconds.
double roundTrip(int fd, char key) {
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    unsigned char f[7] = {0x82, 0x81, mask[0], mask[1], mask[2], mask[3], static_cast<unsigned char>(key ^ mask[0])};
    auto start = Steady::now();
    if (write(fd, f, sizeof f) != sizeof f) return -1;
    if (!readUntilByte(fd, key)) return -1;
    return std::chrono::duration<double, std::micro>(Steady::now() - start).count();
}

void configure(Board& b) {
    b.cfg.comPort = 0;
    b.modcfg.ringString = "RING";
    b.modcfg.answerString = "ATA\r";
    b.modcfg.ringsToAnswer = 1;
    b.modcfg.portRate10 = 3840;
    b.modcfg.answerTimeout = 5;
    b.modcfg.resultCodes[0] = {"CONNECT 38400", 3840, 11};
    b.cfg.flags2 = CFG2_SPEEDFROMRESULT;
}

// The plain echo server: what a frame brings goes back in one.
struct EchoSession {
    unsigned char buf[LWS_PRE + 256];
    size_t len;
};

int echoCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
    auto* s = static_cast<EchoSession*>(user);
    switch (reason) {
        case LWS_CALLBACK_RECEIVE:
            s->len = std::min(len, sizeof s->buf - LWS_PRE);
            std::memcpy(s->buf + LWS_PRE, in, s->len);
            lws_callback_on_writable(wsi);
            return 0;
        case LWS_CALLBACK_SERVER_WRITEABLE:
            if (s->len) lws_write(wsi, s->buf + LWS_PRE, s->len, LWS_WRITE_BINARY);
            s->len = 0;
            return 0;
        default: return lws_callback_http_dummy(wsi, reason, user, in, len);
    }
}

const lws_protocols kEcho[] = {{"echo", echoCallback, sizeof(EchoSession), 256, 0, nullptr, 0},
                               {nullptr, nullptr, 0, 0, 0, nullptr, 0}};

void echoBench(int rounds) {
    // the board: answers one caller on the web line and echoes every key until 'Z'
    VirtualModemOptions o;
    o.port = 0;
    VirtualModem modem(std::make_unique<WebTransport>(), o);
    if (!modem.listen()) {
        std::fprintf(stderr, "web line: %s\n", modem.error().c_str());
        return;
    }
    Board b;
    configure(b);
    b.line = &modem;
    b.call.curUser.screenWidth = 80;
    resetModem(b);
    int caller = connectLoopback(modem.boundPort());
    std::atomic<bool> shaken{false};
    std::thread shake([&] { shaken = handshake(caller); });
    for (int i = 0; i < 1000 && !b.call.online; ++i) waitForKey(b);
    shake.join();
    if (!shaken) {
        std::fprintf(stderr, "the board's WebSocket did not open\n");
        return;
    }
    std::thread board([&] {
        try {
            while (getKey(b, true) != 'Z') b.call.crtColumn = 0;  // no line wrapping in the way
        } catch (...) {}
    });

    // the plain WebSocket echo server beside it
    lws_set_log_level(0, nullptr);
    lws_context_creation_info info{};
    uint16_t port = freePort();
    info.port = port;
    info.iface = "127.0.0.1";
    info.protocols = kEcho;
    info.gid = -1;
    info.uid = -1;
    lws_context* echo = lws_create_context(&info);
    std::atomic<bool> stop{false};
    std::thread echoLoop([&] {
        while (!stop) lws_service(echo, 0);
    });
    int plain = connectLoopback(port);
    handshake(plain);

    std::vector<double> viaBoard, viaEcho;
    for (int i = 0; i < rounds; ++i) {
        char c = static_cast<char>('a' + i % 25);
        viaBoard.push_back(roundTrip(caller, c));
        viaEcho.push_back(roundTrip(plain, c));
    }
    const unsigned char quit[7] = {0x82, 0x81, 0, 0, 0, 0, 'Z'};
    [[maybe_unused]] ssize_t n = write(caller, quit, sizeof quit);
    board.join();
    stop = true;
    lws_cancel_service(echo);
    echoLoop.join();
    close(plain);
    lws_context_destroy(echo);
    close(caller);

    double mb = median(viaBoard), me = median(viaEcho);
    std::printf("keystroke echo via the board's web line: median %.1f us over %d keys\n", mb, rounds);
    std::printf("plain WebSocket echo server:             median %.1f us\n", me);
    std::printf("ratio: %.2f\n", mb / me);
}

}  // namespace

int main() {
    // The board writes its capture file (audit.NNN) where it runs: run in a scratch directory.
    char dir[] = "/tmp/vlmrbench.XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        std::perror("scratch directory");
        return 1;
    }
    echoBench(2000);
    std::remove("audit.000");
    std::remove("audit.con");
    rmdir(dir);
    return 0;
}
