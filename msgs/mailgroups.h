// Mail groups, from the text file "mgroup.sys" in the board directory: a line ">name" starts a group,
// each line after it names one member (as findUser takes a name), up to the next ">" line or the end.
//
// The file stays open (in Call::mailGroupFile) from the search that found a group until its last
// member has been read, so that the members can be taken after the mail has been typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vlmr {

struct Board;

constexpr const char* kMailGroupFile = "mgroup.sys";

// The first header line (line end removed, read 79 characters at a time) that contains `text`
// ignoring case; the file stays positioned after it. None when the file is missing or no line does.
std::optional<std::string> findMailGroup(Board& b, std::string_view text);

// The next member name of the group found last (read 19 characters at a time, line end removed), or
// none at the end of the group, when the file is closed.
std::optional<std::string> nextGroupMember(Board& b);

}  // namespace vlmr
