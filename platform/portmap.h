// The port map: which line a port number of the board means.
//
// The map is the text file `vlmrport.sys` in the board directory, or the file the environment variable
// VLMR_PORTMAP names. One line per port; `#` starts a comment; blank lines are ignored:
//
//     <port> telnet <address>:<tcp port> [option=value ...]
//     <port> raw <address>:<tcp port> [option=value ...]
//     <port> web <address>:<tcp port> [page=DIR] [option=value ...]
//     <port> ssh <address>:<tcp port> [option=value ...]
//     <port> serial <device>
//     <port> binkp <address>:<tcp port>
//
// <port> is 0 to 254 (255 means "no line" and is never in the map). A telnet line is the virtual
// modem with telnet on the connection; a raw line is the same modem with the caller's bytes as they
// stand both ways and no negotiation (for a client that speaks no telnet, or a TCP bridge to a serial
// port); an ssh line is the same modem with SSH on the connection (platform/sshmodem.h). A web line is
// the same modem with callers in a web browser: the port serves the terminal page
// (http://<address>:<tcp port>/) and its WebSocket; page=DIR names the directory of the page's files
// (default: the board's installed copy). The address is numeric or a host name, IPv6 in brackets
// ("[::1]:2323"); TCP port 0 takes any free port. Options of all four (values with blanks in double
// quotes; \r \n \" \\ escapes inside them):
//     result=TEXT          what the modem answers the answer command with (default "CONNECT 38400")
//     answer=TEXT          the answer command (default ATA)
//     busy=TEXT            what a caller hears while the line is in use (default "\r\nBUSY\r\n")
//     ring-interval=SECS   time between rings, decimals allowed (default 2)
//     stall-timeout=SECS   a caller who reads none of the output this long is dropped (default 60)
//     transfer-rate=BPS    bits per second the transfer-time check prices a download at (default
//                          10000000): a network line carries far more than the modem speed it reports
// And of an ssh line:
//     host-key=FILE        its host key (default ssh_host_ed25519_key in the board directory, made by
//                          vlmrcnfg; the line does not come up when the file is missing or others may
//                          read it)
//     handshake-timeout=SECS  a connection that has not logged in and asked for its shell this long is
//                          dropped (default 30)
// The ring text and the caller-id prefix are the board's own modem settings (modcfg).
//
// A binkp entry is no caller's line: it is a listener for network systems that call this board. The
// board listens on every binkp entry of the map beside its own line; a connection there runs the
// network program as the answering side with the connection as its standard input and output. Its
// port number only names the entry.
//
// Example:
//     0 telnet 127.0.0.1:2323 result="CONNECT 38400" ring-interval=2
//     1 serial /dev/ttyUSB0
//     2 binkp 0.0.0.0:24554
//     3 ssh 0.0.0.0:2222
//
// Without a map, port 0 is the telnet virtual modem on 127.0.0.1:2323. A malformed line is an error
// naming the file and the line number.
#pragma once

#include "platform/line.h"
#include "platform/sshmodem.h"
#include "platform/status.h"
#include "platform/tcplistener.h"
#include "platform/virtualmodem.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vlmr {

constexpr int kNoPort = 0xFF;

struct PortMapEntry {
    enum class Kind { Telnet, Raw, Ssh, Web, Serial, Binkp };
    int port = 0;
    Kind kind = Kind::Telnet;
    VirtualModemOptions modem;  // the network lines; the address and port of Kind::Binkp
    SshOptions ssh;             // Kind::Ssh
    std::string pageDir;        // Kind::Web: empty = the installed page
    std::string device;         // Kind::Serial
};

struct PortMap {
    std::vector<PortMapEntry> entries;
    const PortMapEntry* find(int port) const;
};

// The map used when there is no file: port 0 = telnet on 127.0.0.1:2323.
PortMap defaultPortMap();
// Parses map text; a malformed line is an error "<source> line N: what is wrong".
Status parsePortMap(std::string_view text, const std::string& source, PortMap& map);
// Reads the map of the current (board) directory, or the file VLMR_PORTMAP names; no file = the default.
Status loadPortMap(PortMap& map);

// What the board's modem settings say a network line (telnet, raw, ssh, web) rings with.
struct ModemTexts {
    std::string ringText;        // sent at each ring
    std::string callerIdPrefix;  // in front of the caller's address between the rings
};

// The line for `port` into `line`, not yet initialised (the telnet modem is already listening, so a
// bad address shows here). No line for kNoPort; an error when the port is not in the map or the map
// is bad.
Status openLine(int port, const ModemTexts& texts, std::unique_ptr<Line>& line);
Status openLine(int port, const PortMap& map, const ModemTexts& texts, std::unique_ptr<Line>& line);

// A listener on each binkp entry of the map, in map order, into `listeners`. An error names the entry
// that does not listen; then `listeners` is left empty.
Status openNetListeners(const PortMap& map, std::vector<std::unique_ptr<TcpListener>>& listeners);

}  // namespace vlmr
