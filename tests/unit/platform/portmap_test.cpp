/*
 * Follows the port map from its text to open lines: what parsePortMap makes of each kind of entry,
 * which map loadPortMap picks, and what openLine and openNetListeners bring up from it. Tests that
 * open sockets ask for TCP port 0, so the kernel picks a free one and boundPort() tells the
 * NetClient where to connect. Failures come back as a Status whose message is compared, and the
 * line pointer must then be empty. Files are named relative to the working directory, so those
 * tests make a TempDir first.
 */
#include "platform/portmap.h"

#include "netclient.h"
#include "platform/serialline.h"
#include "platform/sshhostkey.h"
#include "platform/telnetmodem.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace vlmr {

TEST(PortMap, ParsesTelnetAndSerialLines) {
    PortMap map;
    Status parsed = parsePortMap(
        "# the board's lines\r\n"
        "\n"
        "0 telnet 0.0.0.0:2424 result=\"CONNECT 9600\" busy=\"\\r\\nSorry, busy\\r\\n\" "
        "ring-interval=0.5 stall-timeout=30 answer=ATA1   # first line\n"
        "  3\tserial /dev/ttyUSB0\n"
        "7 telnet [::1]:0\n",
        "vlmrport.sys", map);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    ASSERT_EQ(map.entries.size(), 3u);
    const PortMapEntry* t = map.find(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kind, PortMapEntry::Kind::Telnet);
    EXPECT_EQ(t->modem.address, "0.0.0.0");
    EXPECT_EQ(t->modem.port, 2424);
    EXPECT_EQ(t->modem.resultText, "CONNECT 9600");
    EXPECT_EQ(t->modem.busyText, "\r\nSorry, busy\r\n");
    // Seconds in the text, milliseconds in the entry: 0.5 becomes 500, and 30 becomes 30000 below.
    EXPECT_EQ(t->modem.ringIntervalMs, 500);
    EXPECT_EQ(t->modem.stallTimeoutMs, 30000);
    EXPECT_EQ(t->modem.answerCommand, "ATA1");
    const PortMapEntry* s = map.find(3);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, PortMapEntry::Kind::Serial);
    EXPECT_EQ(s->device, "/dev/ttyUSB0");
    // The brackets only keep the colons of an IPv6 address apart from the port's and are not
    // stored.
    EXPECT_EQ(map.find(7)->modem.address, "::1");
    EXPECT_EQ(map.find(7)->modem.resultText, "CONNECT 38400") << "defaults where no option is given";
    EXPECT_EQ(map.find(1), nullptr);
}

TEST(PortMap, MalformedLinesNameTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0 telnet 127.0.0.1:2323\nx telnet a:1\n", "m line 2: \"x\" is not a port number"},
        {"255 serial /dev/ttyS0\n", "m line 1: \"255\" is not a port number"},
        {"\n\n1 modem /dev/ttyS0\n", "m line 3: unknown kind \"modem\""},
        {"0 telnet 127.0.0.1\n", "m line 1: \"127.0.0.1\" is not address:port"},
        {"0 telnet 127.0.0.1:99999\n", "m line 1: \"127.0.0.1:99999\" is not address:port"},
        {"0 telnet 127.0.0.1:1 colour=red\n", "m line 1: unknown option \"colour\""},
        {"0 telnet 127.0.0.1:1 ring-interval=soon\n", "m line 1: ring-interval needs a number of seconds"},
        {"0 telnet 127.0.0.1:1 result=\"CONNECT\n", "m line 1: a quote is not closed"},
        {"0 telnet 127.0.0.1:1 stray\n", "m line 1: \"stray\" is not option=value"},
        {"0 serial\n", "m line 1: a port needs a kind"},
        {"0 serial /dev/a /dev/b\n", "m line 1: a serial port takes only its device"},
        {"0 serial /dev/a\n0 serial /dev/b\n", "m line 2: port 0 is already mapped"},
        {"0 telnet 127.0.0.1:1 page=/srv/page\n", "m line 1: unknown option \"page\""},
        {"0 web 127.0.0.1:1 page=\n", "m line 1: unknown option \"page\""},
        {"2 binkp 127.0.0.1\n", "m line 1: \"127.0.0.1\" is not address:port"},
        {"2 binkp 127.0.0.1:24554 result=x\n", "m line 1: a binkp listener takes only its address:port"},
        {"0 telnet 127.0.0.1:1\n0 binkp 127.0.0.1:2\n", "m line 2: port 0 is already mapped"},
        {"0 ssh 127.0.0.1:1 handshake-timeout=0\n", "m line 1: handshake-timeout needs a number of seconds"},
        {"0 ssh 127.0.0.1:1 host-key=\n", "m line 1: host-key needs a file"},
        {"0 telnet 127.0.0.1:1 host-key=k\n", "m line 1: unknown option \"host-key\""},
    };
    for (const Case& c : cases) {
        PortMap map;
        Status parsed = parsePortMap(c.text, "m", map);
        EXPECT_FALSE(parsed.ok()) << c.text;
        // Compared as a prefix, so a case may stop before the end of the message: "a port needs a
        // kind" goes on with the list of kinds, which the next test spells out.
        EXPECT_TRUE(parsed.message().starts_with(c.error)) << c.text << " gave: " << parsed.message();
    }
}

TEST(PortMap, FileEnvironmentAndDefault) {
    TempDir dir;
    // A value inherited from the shell would otherwise choose the map.
    unsetenv("VLMR_PORTMAP");
    PortMap map;
    ASSERT_TRUE(loadPortMap(map).ok());
    ASSERT_EQ(map.entries.size(), 1u) << "no file: port 0 is the telnet modem";
    EXPECT_EQ(map.entries[0].kind, PortMapEntry::Kind::Telnet);
    EXPECT_EQ(map.entries[0].modem.address, "127.0.0.1");
    EXPECT_EQ(map.entries[0].modem.port, 2323);

    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before the map is loaded.
    std::ofstream("VLMRPORT.SYS") << "2 serial /dev/ttyS1\n";  // found without regard to case
    Status loaded = loadPortMap(map);
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    ASSERT_TRUE(map.find(2));
    // The same map object is loaded again: the default entry for port 0 must be gone, not merged
    // with the file's.
    EXPECT_EQ(map.find(0), nullptr);

    std::ofstream("other.map") << "0 serial /dev/ttyS0\n1 bogus\n";
    setenv("VLMR_PORTMAP", "other.map", 1);
    loaded = loadPortMap(map);
    EXPECT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.message(),
              "other.map line 2: a port needs a kind (telnet, raw, ssh, web, serial or binkp) and where it is");
    // A file named by the variable must exist. Falling back to the default is for the case where
    // neither the variable nor the file is there.
    setenv("VLMR_PORTMAP", "missing.map", 1);
    loaded = loadPortMap(map);
    EXPECT_FALSE(loaded.ok());
    EXPECT_TRUE(loaded.message().starts_with("missing.map: ")) << loaded.message();
    // The environment belongs to the whole process and would carry over into later tests.
    unsetenv("VLMR_PORTMAP");
}

TEST(PortMap, OpenLine) {
    const ModemTexts texts{"RING", "NMBR = "};
    std::unique_ptr<Line> line;
    // Having no port is a success without a line, so callers must check the pointer as well as the
    // status.
    EXPECT_TRUE(openLine(kNoPort, texts, line).ok());
    EXPECT_EQ(line, nullptr);

    PortMap map;
    ASSERT_TRUE(parsePortMap("0 telnet 127.0.0.1:0\n1 serial /dev/ttyUSB7\n", "m", map).ok());
    Status opened = openLine(0, map, texts, line);
    ASSERT_TRUE(line) << opened.message();
    auto* modem = dynamic_cast<TelnetModem*>(line.get());
    ASSERT_TRUE(modem);
    EXPECT_NE(modem->boundPort(), 0) << "already listening";
    {
        // The ring text and caller-id prefix are the board's modem settings.
        NetClient c(modem->boundPort());
        std::string got;
        // The result is not checked here: on a timeout the comparison below fails and shows what
        // did arrive.
        pumpUntil(*line, [&] {
            got += drain(*line);
            return got.find("127.0.0.1\r\n") != std::string::npos;
        });
        EXPECT_EQ(got, "\r\nRING\r\nNMBR = 127.0.0.1\r\n");
    }

    std::unique_ptr<Line> serial;
    // No such device is set up by the test, so opening a serial entry must succeed without one.
    ASSERT_TRUE(openLine(1, map, texts, serial).ok());
    ASSERT_TRUE(dynamic_cast<SerialLine*>(serial.get()));
    EXPECT_EQ(dynamic_cast<SerialLine*>(serial.get())->device(), "/dev/ttyUSB7");

    std::unique_ptr<Line> none;
    opened = openLine(5, map, texts, none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(opened.message(), "port 5 is not in the port map");

    // The address is taken: the error comes back at once.
    std::string text = "0 telnet 127.0.0.1:" + std::to_string(modem->boundPort()) + "\n";
    // `line` still holds this TCP port, and the map now sends port 0 to the same number, so a
    // second modem cannot bind it.
    ASSERT_TRUE(parsePortMap(text, "m", map).ok());
    opened = openLine(0, map, texts, none);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(opened.ok());
    EXPECT_NE(opened.message(), "");
}

// A binkp entry is a listener beside the line, never a line itself: each one listens, in map order,
// and takes connections; one that cannot listen names its entry and leaves none open.
TEST(PortMap, BinkpEntriesAreListenersNotLines) {
    PortMap map;
    ASSERT_TRUE(parsePortMap("0 telnet 127.0.0.1:0\n3 binkp 127.0.0.1:0\n4 binkp [::1]:0\n", "m", map).ok());
    ASSERT_TRUE(map.find(3));
    EXPECT_EQ(map.find(3)->kind, PortMapEntry::Kind::Binkp);
    EXPECT_EQ(map.find(4)->modem.address, "::1");

    std::unique_ptr<Line> line;
    Status opened = openLine(3, map, {"RING", ""}, line);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(opened.message(), "port 3 is a binkp listener, not a caller's line");

    // Parsed again without the IPv6 entry, so the listening part does not need ::1 on the machine.
    ASSERT_TRUE(parsePortMap("0 telnet 127.0.0.1:0\n3 binkp 127.0.0.1:0\n", "m", map).ok());
    std::vector<std::unique_ptr<TcpListener>> listeners;
    ASSERT_TRUE(openNetListeners(map, listeners).ok());
    // Two entries but one listener: the telnet entry is passed over.
    ASSERT_EQ(listeners.size(), 1u);
    NetClient peer(listeners[0]->boundPort());
    std::string from;
    int fd = -1;
    // accept() gives a negative result while nobody is there, so it is tried up to 200 times, 10
    // ms apart, about two seconds in all.
    for (int i = 0; i < 200 && fd < 0; ++i) {
        fd = listeners[0]->accept(from);
        if (fd < 0) usleep(10000);
    }
    ASSERT_GE(fd, 0);
    EXPECT_EQ(from, "127.0.0.1");
    // An accepted descriptor belongs to the caller, who has to close it.
    close(fd);

    // Entry 3 can listen and comes first; entry 5 asks for the TCP port that listeners[0] still
    // holds. The empty vector below shows that the listener already opened for entry 3 is given up
    // too.
    std::string taken = "3 binkp 127.0.0.1:0\n5 binkp 127.0.0.1:" + std::to_string(listeners[0]->boundPort()) + "\n";
    ASSERT_TRUE(parsePortMap(taken, "m", map).ok());
    std::vector<std::unique_ptr<TcpListener>> more;
    Status listening = openNetListeners(map, more);
    EXPECT_FALSE(listening.ok());
    EXPECT_TRUE(listening.message().starts_with("binkp port 5: ")) << listening.message();
    EXPECT_TRUE(more.empty());
}

// A raw line takes the options of a telnet line and opens as the same modem without telnet: the
// caller's first bytes after the answer are the board's, 0xFF as it is.
TEST(PortMap, RawLineIsTheModemWithoutTelnet) {
    PortMap map;
    ASSERT_TRUE(parsePortMap("4 raw 127.0.0.1:0 result=\"CONNECT 2400\" ring-interval=0.05\n", "m", map).ok());
    ASSERT_TRUE(map.find(4));
    EXPECT_EQ(map.find(4)->kind, PortMapEntry::Kind::Raw);
    EXPECT_EQ(map.find(4)->modem.resultText, "CONNECT 2400");

    std::unique_ptr<Line> line;
    Status opened = openLine(4, map, ModemTexts{"RING", ""}, line);
    ASSERT_TRUE(line) << opened.message();
    // Both casts are needed: the first rules out the telnet modem, the second shows that the line
    // still is a virtual modem.
    EXPECT_EQ(dynamic_cast<TelnetModem*>(line.get()), nullptr);
    auto* modem = dynamic_cast<VirtualModem*>(line.get());
    ASSERT_TRUE(modem);
    NetClient c(modem->boundPort());
    std::string got;
    ASSERT_TRUE(pumpUntil(*line, [&] {
        got += drain(*line);
        return got.find("RING") != std::string::npos;
    }));
    sendText(*line, "ATA\r");
    // The result text has to be there straight after the command, with no service() in between.
    EXPECT_EQ(drain(*line), "\r\nCONNECT 2400\r\n");
    sendText(*line, "hi\xff");
    line->flush();
    // Three bytes: telnet would send four, since it doubles 0xFF, its command byte.
    EXPECT_EQ(c.read(1000, 3), "hi\xff");
}

// A web line takes the options of a telnet line and the directory of its page, and opens as the
// modem over the web transport, listening at once.
TEST(PortMap, WebLineIsTheModemWithThePage) {
    TempDir dir;
    // Each file holds just its own name; opening the line needs the files to be there, whatever
    // they contain.
    for (const char* name : {"index.html", "vellmor.js", "xterm.js", "xterm.css"}) std::ofstream(name) << name;
    PortMap map;
    ASSERT_TRUE(parsePortMap("2 web 127.0.0.1:0 page=. result=\"CONNECT 2400\" ring-interval=0.05\n"
                             "3 web 127.0.0.1:0 page=nowhere\n",
                             "m", map)
                    .ok());
    // Port 3 parsed as well, though its directory does not exist: the page is looked for when the
    // line is opened, not when the map is read.
    ASSERT_TRUE(map.find(2));
    EXPECT_EQ(map.find(2)->kind, PortMapEntry::Kind::Web);
    EXPECT_EQ(map.find(2)->pageDir, ".");
    EXPECT_EQ(map.find(2)->modem.resultText, "CONNECT 2400");
    EXPECT_EQ(map.find(2)->modem.ringIntervalMs, 50);

    std::unique_ptr<Line> line;
    Status opened = openLine(2, map, ModemTexts{"RING", ""}, line);
    ASSERT_TRUE(line) << opened.message();
    auto* modem = dynamic_cast<VirtualModem*>(line.get());
    ASSERT_TRUE(modem);
    EXPECT_NE(modem->boundPort(), 0) << "already listening";
    EXPECT_NE(line->transferRefusal(), "");

    std::unique_ptr<Line> none;
    opened = openLine(3, map, ModemTexts{"RING", ""}, none);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(opened.message().starts_with("the web page's file nowhere/index.html")) << opened.message();
}

// An ssh line takes the modem's options and its own; it comes up only with a host key it may use, and
// the error names the key file.
TEST(PortMap, SshLineNeedsItsHostKey) {
    TempDir dir;
    PortMap map;
    ASSERT_TRUE(parsePortMap("3 ssh 127.0.0.1:0 busy=\"in use\" handshake-timeout=1.5 host-key=my_key\n4 ssh "
                             "127.0.0.1:0\n",
                             "m", map)
                    .ok());
    const PortMapEntry* e = map.find(3);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, PortMapEntry::Kind::Ssh);
    EXPECT_EQ(e->modem.busyText, "in use");
    EXPECT_EQ(e->ssh.hostKey, "my_key");
    EXPECT_EQ(e->ssh.handshakeTimeoutMs, 1500);
    // Port 4 gives neither option and shows the defaults: the usual key file name and 30 seconds.
    EXPECT_EQ(map.find(4)->ssh.hostKey, "ssh_host_ed25519_key");
    EXPECT_EQ(map.find(4)->ssh.handshakeTimeoutMs, 30000);

    std::unique_ptr<Line> line;
    // Opening must not make a missing key by itself. The key is made by a separate call below,
    // after which the same entry opens.
    Status opened = openLine(3, map, ModemTexts{"RING", ""}, line);
    EXPECT_EQ(line, nullptr);
    EXPECT_TRUE(opened.message().starts_with("my_key: no SSH host key")) << opened.message();

    bool made = false;
    std::string fingerprint;
    ASSERT_TRUE(makeHostKey("my_key", made, fingerprint).ok());
    opened = openLine(3, map, ModemTexts{"RING", ""}, line);
    ASSERT_TRUE(line) << opened.message();
    EXPECT_NE(dynamic_cast<VirtualModem*>(line.get())->boundPort(), 0);
}

}  // namespace vlmr
