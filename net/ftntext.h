// The text of a packed message taken apart and put together: the AREA line of echomail, the kludge
// lines (^A NAME value: MSGID, INTL, FMPT, TOPT, CHRS, ...), the body, and the SEEN-BY and ^APATH lines
// at its end. Lines end with CR; a LF after a CR is dropped, a lone LF counts as a line end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlmr {

struct FtnText {
    std::string area;                  // empty: netmail
    std::vector<std::string> kludges;  // without the ^A, e.g. "MSGID: 2:5020/1 1a2b3c4d"
    std::vector<std::string> body;     // tear and origin lines included
    std::vector<std::string> seenBy;   // what follows "SEEN-BY: "
    std::vector<std::string> path;     // what follows "^APATH: "

    // The value of the kludge NAME ("MSGID: x" and "INTL x" alike); none when it is not there.
    std::optional<std::string> kludge(std::string_view name) const;
};

FtnText splitFtnText(std::string_view text);
// AREA line, kludges, body, SEEN-BY lines, PATH lines, each ended by CR.
std::string joinFtnText(const FtnText& t);

// The address in an echomail's origin line " * Origin: name (2:5020/1)"; none when it has none.
std::optional<std::string> originAddressText(const FtnText& t);

}  // namespace vlmr
