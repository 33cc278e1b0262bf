// A board message as an FTN packed message and back: mail as netmail (INTL, FMPT, TOPT, MSGID), a
// shared room's message as echomail (AREA, MSGID, tear and origin line, SEEN-BY, PATH); both with
// CHRS CP437 (the board's texts are CP437 bytes) and the time zone (TZUTC). The board's messages have
// no subject: the first line of the text goes out as the subject, and a subject that comes in is put
// before the text ("Subject: ...") unless the text begins with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/messagerecord.h"
#include "net/ftnpacket.h"
#include "netdata/ftnaddress.h"

namespace vlmr {

constexpr const char* kTearLine = "--- Vellmor";
constexpr const char* kSubjectLabel = "Subject: ";

// The subject a board message goes out with: its first line, cut at a blank to fit the field.
std::string subjectOf(std::string_view text);

// "TZUTC" of this machine's time zone now: "0100", "-0500".
std::string localTzutc();

// Mail `m` of the mail base as netmail from `own` to `to`.
PackedMessage netmailFromBoard(const MessageRecord& m, const FtnAddress& own, const FtnAddress& to);

// The message `m` of a shared room as echomail of area `tag`, written here (`own`, the origin line
// naming `systemName`) and sent to the link `to`.
PackedMessage echomailFromBoard(const MessageRecord& m, std::string_view tag, const FtnAddress& own,
                                const FtnAddress& to, std::string_view systemName);

// A packed message as the board stores it.
struct InboundMessage {
    std::string area;          // upper case; empty for netmail
    FtnAddress orig;           // where it was written
    FtnAddress dest;           // netmail: the address it is for
    std::string originSystem;  // echomail: the system named in the origin line
    std::string key;           // tells it from every other message: area and MSGID, else a digest
    MessageRecord rec;         // author, recipient, date and time (0 when unreadable), text
};

// `pm` of a packet whose header is `h`.
InboundMessage boardFromFtn(const PackedMessage& pm, const PacketHeader& h);

}  // namespace vlmr
