// The virtual modem over its second transport, the raw line: the modem's own behaviour (rings, caller
// id, answer, busy, hang-ups) as on telnet, with the caller's bytes as they stand.
#include "platform/socketconnection.h"
#include "platform/virtualmodem.h"

#include "netclient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vlmr {

using namespace std::string_literals;

namespace {

VirtualModemOptions testOptions() {
    VirtualModemOptions o;
    o.port = 0;
    o.ringIntervalMs = 60;
    return o;
}

std::unique_ptr<VirtualModem> rawLine(VirtualModemOptions o = testOptions()) {
    auto m = std::make_unique<VirtualModem>(std::make_unique<RawTransport>(), std::move(o));
    EXPECT_TRUE(m->init()) << m->error();
    EXPECT_NE(m->boundPort(), 0);
    return m;
}

std::string everyByte() {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    return all;
}

}  // namespace

TEST(RawLine, RingsAnswersAndCarriesEveryByteAsItStands) {
    auto o = testOptions();
    o.callerIdPrefix = "NMBR = ";
    o.resultText = "CONNECT 9600";
    auto m = rawLine(o);
    NetClient c(m->boundPort());

    std::string got;
    ASSERT_TRUE(pumpUntil(*m, [&] {
        got += drain(*m);
        return got.find("RING", 10) != std::string::npos;
    }));
    EXPECT_TRUE(got.starts_with("\r\nRING\r\nNMBR = 127.0.0.1\r\n\r\nRING\r\n")) << got;
    EXPECT_EQ(c.read(100), "") << "the caller hears nothing before the answer";
    sendText(*m, "AT\r");
    EXPECT_NE(drain(*m).find("\r\nOK\r\n"), std::string::npos);
    sendText(*m, "ATA\r");
    EXPECT_EQ(drain(*m).substr(0, 16), "\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(m->status().carrier);
    EXPECT_EQ(m->callerAddress(), "127.0.0.1");

    // No negotiation: the first bytes the caller gets are the board's, every value as it is (0xFF
    // not doubled), and his reach the board the same way (CR NUL and CR LF not folded).
    std::string all = everyByte();
    std::vector<uint8_t> block(all.begin(), all.end());
    EXPECT_EQ(m->writeBlock(block), 256u);
    pumpUntil(*m, [&] { return m->status().transmitterEmpty; });
    EXPECT_EQ(c.read(1000, 256), all);
    c.send(all + "\r\n\xff\xfb\x01"s);
    std::string in;
    ASSERT_TRUE(pumpUntil(*m, [&] {
        in += drain(*m);
        return in.size() >= 261;
    }));
    pumpFor(*m, 20);
    in += drain(*m);
    EXPECT_EQ(in, all + "\r\n\xff\xfb\x01"s);
    EXPECT_EQ(m->terminalInfo(), TerminalInfo{}) << "a raw caller tells nothing of his terminal";
}

TEST(RawLine, OneCallerAtATimeAndHangUpsFromEitherSide) {
    auto m = rawLine();
    std::vector<std::string> turnedAway;
    m->setBusyNotice([&](const std::string& address) { turnedAway.push_back(address); });
    {
        NetClient first(m->boundPort());
        pumpFor(*m, 20);  // ringing
        NetClient second(m->boundPort());
        pumpFor(*m, 20);
        std::string heard;
        EXPECT_TRUE(second.closedWithin(1000, &heard));
        EXPECT_EQ(heard, "\r\nBUSY\r\n");
        EXPECT_EQ(turnedAway, std::vector<std::string>{"127.0.0.1"});

        answerCall(*m);
        NetClient third(m->boundPort());
        pumpFor(*m, 20);
        EXPECT_TRUE(third.closedWithin(1000));
        EXPECT_TRUE(m->status().carrier) << "the call in progress goes on";
    }
    EXPECT_TRUE(pumpUntil(*m, [&] { return !m->status().carrier; })) << "the caller closing drops carrier";

    NetClient next(m->boundPort());
    answerCall(*m);
    m->setDtr(false);
    EXPECT_FALSE(m->status().carrier);
    EXPECT_TRUE(next.closedWithin(1000)) << "lowering DTR closes the caller's connection";

    // Off hook, as for a local session: a caller hears busy.
    sendText(*m, "ATH1\r");
    drain(*m);
    NetClient whileBusy(m->boundPort());
    pumpFor(*m, 30);
    std::string heard;
    EXPECT_TRUE(whileBusy.closedWithin(1000, &heard));
    EXPECT_EQ(heard, "\r\nBUSY\r\n");
    EXPECT_EQ(turnedAway.size(), 3u);
}

}  // namespace vlmr
