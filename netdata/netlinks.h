// The network program's own settings (vorozu.cfg in the board directory): this board's FTN address,
// each node of vlmrnet.sys with its FTN address and how to reach it, the echo area each shared room
// is carried as, and the limits of a session. The node's password stays in its node record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netdata/ftnaddress.h"
#include "platform/status.h"

namespace vlmr {

constexpr const char* kNetLinksFile = "vorozu.cfg";

// How a node is reached: a binkp listener, or a board's telnet line where the session runs after the
// three-character signal, inside the telnet escaping.
enum class LinkVia : uint8_t { Binkp, Telnet };

struct NetLink {
    std::string nodeId;  // the node ID of its record in vlmrnet.sys
    FtnAddress address;
    LinkVia via = LinkVia::Binkp;
    std::string host;  // empty: the node only calls us
    uint16_t port = 24554;
    // The node may prove its password in plain text when it cannot do CRAM-MD5 (and we may send ours
    // that way to it). Off by default: a password seen on the wire is a password given away.
    bool plainPassword = false;
};

// A shared room and the echo area tag it travels as.
struct AreaLink {
    std::string tag;       // upper case, as FTN area tags are
    std::string roomName;  // the room on this board
};

struct NetLinks {
    FtnAddress own;
    bool hasOwnAddress = false;  // the file gave an address line
    std::vector<NetLink> links;
    std::vector<AreaLink> areas;
    int idleLimitSeconds = 60;      // a session this long without a byte either way ends
    int sessionLimitSeconds = 900;  // no session lasts longer
    int handshakeLimitSeconds = 30;  // a peer that has not proved its password by then is let go

    const NetLink* byNodeId(std::string_view nodeId) const;
    const NetLink* byAddress(const FtnAddress& address) const;
    const AreaLink* areaByTag(std::string_view tag) const;
    const AreaLink* areaByRoom(std::string_view roomName) const;
};

// Reads DIR/vorozu.cfg. A missing file is an error naming it; so is a line that is not understood
// (with its number), an address that does not parse, a node ID or area given twice. The format, one
// item a line, '#' to the end of the line a comment, a value with blanks in double quotes:
//   address = 2:292/854@fidonet      this board's own address
//   idleLimit = 60                   seconds a session may pass without a byte either way (5..3600)
//   sessionLimit = 900               seconds for a whole session (10..86400)
//   handshakeLimit = 30              seconds a peer has to prove its password (5..600)
//   node ID ADDRESS [binkp|telnet HOST:PORT] [plain]
//   area TAG ROOM NAME
// A file without an address line loads; the network program refuses to run on it.
Status loadNetLinks(const std::string& boardDir, NetLinks& out);
// The same on the text of such a file; `fileName` names it in the errors. `out` changes only on success.
Status parseNetLinks(std::string_view text, const std::string& fileName, NetLinks& out);

// Node IDs compared as the node table compares them: letters and digits only, ignoring case.
bool alnumEqual(std::string_view a, std::string_view b);

}  // namespace vlmr
