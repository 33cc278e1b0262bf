// One binkp 1.0 session, either side: the greeting (M_NUL, M_ADR), the password (CRAM-MD5 when the
// answering side offers it, plain text only where the node allows it), and the files both ways until
// each side has sent M_EOB and every file sent is answered. Nothing is sent, and nothing received,
// before the peer is known and its password proved: a session that is not secure is refused with
// M_ERR. Every wait is bounded: a peer silent for the idle limit, or a session past its limit, ends it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/binkpwire.h"
#include "netdata/ftnaddress.h"

namespace vlmr {

// The node on the other side as the settings and the node file know it.
struct BinkpPeer {
    std::string nodeId;
    FtnAddress address;
    std::string password;  // answering: what the node must prove; calling: what we present
    bool plainPassword = false;
    std::string outboundDir;  // what goes to it
};

struct BinkpSessionSettings {
    bool originating = false;
    FtnAddress own;
    std::string systemName;
    std::string sysopName;
    int idleLimitSeconds = 60;
    int sessionLimitSeconds = 900;
    // Until the peer has proved its password the session is anybody's: one that trickles frames
    // without getting there ends after this, however busy it keeps the line.
    int handshakeLimitSeconds = 30;
    std::string inboundDir;  // whole files; partial ones in inboundDir/tmp
    // Calling: the node called.
    std::optional<BinkpPeer> called;
    // Answering: the node among ours that has one of the addresses the caller presents.
    std::function<std::optional<BinkpPeer>(const std::vector<FtnAddress>&)> findPeer;
    // Calling over a board's telnet line: what the line shows before the answering program starts
    // (the board's texts) is skipped until its first frame, and only then is our greeting sent.
    bool skipUntilFirstFrame = false;
    std::function<void(const std::string&)> log;
};

struct BinkpSessionResult {
    bool secure = false;                // the peer was known and proved the password
    bool completed = false;             // both sides said M_EOB and every file was answered
    bool busy = false;                  // the peer said M_BSY
    std::string nodeId;                 // the peer's node, once known
    std::string failure;                // why the session ended early
    std::vector<std::string> received;  // names of the whole files in the inbound
    int filesSent = 0;                  // files the peer acknowledged
    uint64_t bytesSent = 0, bytesReceived = 0;
};

BinkpSessionResult runBinkpSession(BinkpWire& wire, const BinkpSessionSettings& settings);

}  // namespace vlmr
