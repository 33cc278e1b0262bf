// The virtual modem over its web transport: the page's files served from the page directory (and a
// missing one named at listen), a caller on a WebSocket rung, answered and carried with every byte
// value as it stands in binary frames, one caller at a time, no file transfers, and a line that
// sleeps when nothing happens. The caller's side speaks HTTP and WebSocket by hand on a plain socket.
#include "platform/socketconnection.h"
#include "platform/virtualmodem.h"
#include "platform/webtransport.h"

#include "netclient.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vlmr {

namespace {

const char* const kPage[][2] = {
    {"index.html", "<!DOCTYPE html><p>the page</p>"},
    {"vellmor.js", "// the page's script"},
    {"xterm.js", "// the terminal"},
    {"xterm.css", ".xterm {}"},
};

void writePage(const std::string& dir) {
    for (const auto& f : kPage) std::ofstream(dir + "/" + f[0]) << f[1];
}

std::unique_ptr<VirtualModem> webLine(const std::string& pageDir) {
    VirtualModemOptions o;
    o.port = 0;
    o.ringIntervalMs = 60;
    auto m = std::make_unique<VirtualModem>(std::make_unique<WebTransport>(pageDir), std::move(o));
    EXPECT_TRUE(m->init()) << m->error();
    return m;
}

// The response to a GET of `path`, while the line does its work.
std::string get(Line& line, uint16_t port, const std::string& path) {
    NetClient c(port);
    c.send("GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string got;
    std::string more;
    pumpUntil(line, [&] {
        more = c.read(5);
        got += more;
        size_t end = got.find("\r\n\r\n");
        size_t len = got.find("content-length: ");
        return end != std::string::npos && len != std::string::npos &&
               got.size() >= end + 4 + std::stoul(got.substr(len + 16));
    });
    return got;
}

std::string body(const std::string& response) { return response.substr(response.find("\r\n\r\n") + 4); }

// A WebSocket caller: the handshake; what came after the response's head goes to `rest`.
void openSocket(Line& line, NetClient& c, std::string* rest = nullptr) {
    c.send(
        "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    std::string got;
    ASSERT_TRUE(pumpUntil(line, [&] {
        got += c.read(5);
        return got.find("\r\n\r\n") != std::string::npos;
    }));
    EXPECT_TRUE(got.starts_with("HTTP/1.1 101")) << got;
    EXPECT_NE(got.find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="), std::string::npos) << got;
    if (rest) *rest = got.substr(got.find("\r\n\r\n") + 4);
}

// A frame of the caller's, masked as a browser's are.
std::string frame(uint8_t opcode, const std::string& payload) {
    std::string f(1, static_cast<char>(0x80 | opcode));
    if (payload.size() < 126) {
        f += static_cast<char>(0x80 | payload.size());
    } else {
        f += static_cast<char>(0x80 | 126);
        f += static_cast<char>(payload.size() >> 8);
        f += static_cast<char>(payload.size() & 0xFF);
    }
    const char mask[4] = {0x0F, 0x70, 0x55, 0x2A};
    f.append(mask, 4);
    for (size_t i = 0; i < payload.size(); ++i) f += static_cast<char>(payload[i] ^ mask[i % 4]);
    return f;
}

// The payloads of the binary frames at the front of what the line sent (frames without a mask); an
// unfinished frame stays in `wire`.
std::string payloads(std::string& wire) {
    std::string out;
    for (;;) {
        if (wire.size() < 2) return out;
        size_t n = static_cast<uint8_t>(wire[1]) & 0x7F, at = 2;
        if (n == 126) {
            if (wire.size() < 4) return out;
            n = static_cast<size_t>(static_cast<uint8_t>(wire[2]) << 8 | static_cast<uint8_t>(wire[3]));
            at = 4;
        }
        if (wire.size() < at + n) return out;
        if ((wire[0] & 0x0F) == 2) out += wire.substr(at, n);
        wire.erase(0, at + n);
    }
}

std::string everyByte() {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    return all;
}

}  // namespace

TEST(WebLine, ServesThePageDirectoryAndAMissingFileFailsListenNamingIt) {
    TempDir dir;
    writePage(dir.path());
    auto m = webLine(dir.path());
    for (const auto& f : kPage) {
        std::string response = get(*m, m->boundPort(), std::string("/") + f[0]);
        EXPECT_TRUE(response.starts_with("HTTP/1.1 200")) << response;
        EXPECT_EQ(body(response), f[1]);
    }
    EXPECT_EQ(body(get(*m, m->boundPort(), "/")), kPage[0][1]) << "the page itself at the root";
    EXPECT_TRUE(get(*m, m->boundPort(), "/portmap_test.cpp").starts_with("HTTP/1.1 404"));

    std::remove((dir.path() + "/xterm.css").c_str());
    VirtualModemOptions o;
    o.port = 0;
    VirtualModem broken(std::make_unique<WebTransport>(dir.path()), o);
    EXPECT_FALSE(broken.init());
    EXPECT_NE(broken.error().find(dir.path() + "/xterm.css"), std::string::npos) << broken.error();
}

TEST(WebLine, RingsAnswersAndCarriesEveryByteInBinaryFramesOneCallerAtATime) {
    TempDir dir;
    writePage(dir.path());
    auto m = webLine(dir.path());
    std::vector<std::string> turnedAway;
    m->setBusyNotice([&](const std::string& address) { turnedAway.push_back(address); });
    NetClient c(m->boundPort());
    openSocket(*m, c);
    std::string got;
    ASSERT_TRUE(pumpUntil(*m, [&] {
        got += drain(*m);
        return got.find("RING") != std::string::npos;
    }));
    sendText(*m, "ATA\r");
    EXPECT_EQ(drain(*m).substr(0, 17), "\r\nCONNECT 38400\r\n");
    EXPECT_EQ(m->callerAddress(), "127.0.0.1");
    EXPECT_EQ(m->terminalInfo(), (TerminalInfo{80, 25, "xterm"})) << "the page's terminal";

    std::string all = everyByte();
    std::vector<uint8_t> block(all.begin(), all.end());
    EXPECT_EQ(m->writeBlock(block), 256u);
    std::string wire, out;
    ASSERT_TRUE(pumpUntil(*m, [&] {
        wire += c.read(5);
        out += payloads(wire);
        return out.size() >= 256;
    }));
    EXPECT_EQ(out, all);

    c.send(frame(2, all.substr(0, 128)) + frame(2, all.substr(128)));
    std::string in;
    ASSERT_TRUE(pumpUntil(*m, [&] {
        in += drain(*m);
        return in.size() >= 256;
    }));
    EXPECT_EQ(in, all);

    // A second caller is told busy (in a binary frame) and closed.
    NetClient second(m->boundPort());
    std::string heard;
    openSocket(*m, second, &heard);
    ASSERT_TRUE(pumpUntil(*m, [&] {
        heard += second.read(5);
        std::string copy = heard;
        return payloads(copy).find("BUSY") != std::string::npos;
    }));
    EXPECT_EQ(turnedAway, std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(m->status().carrier) << "the call in progress goes on";

    // Lowering DTR ends the call: the caller's connection closes.
    m->setDtr(false);
    pumpFor(*m, 300);
    EXPECT_TRUE(c.closedWithin(1000));
}

TEST(WebLine, RefusesTransfersWhereTheRawLineDoesNot) {
    TempDir dir;
    writePage(dir.path());
    auto m = webLine(dir.path());
    EXPECT_NE(m->transferRefusal().find("File transfers do not work in the browser"), std::string::npos);
    VirtualModem raw(std::make_unique<RawTransport>(), VirtualModemOptions{});
    EXPECT_EQ(raw.transferRefusal(), "");
}

// The key wait blocks on the line's descriptor: once a page has been fetched and the browser has
// gone, nothing wakes it and no timer is due.
TEST(WebLine, AnIdleLineWakesForNothing) {
    TempDir dir;
    writePage(dir.path());
    auto m = webLine(dir.path());
    EXPECT_EQ(body(get(*m, m->boundPort(), "/")), kPage[0][1]);
    pumpFor(*m, 200);
    pollfd p{m->waitFd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 300), 0) << "the line's descriptor stays quiet";
    EXPECT_EQ(m->nextTimeoutMs(), -1);
}

}  // namespace vlmr
