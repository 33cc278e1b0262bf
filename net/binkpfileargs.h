// The argument text of M_FILE, M_GET, M_GOT and M_SKIP: "name size time [offset]", the name with
// binkp's escapes (a blank or any byte outside printable ASCII as "\xHH").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vlmr {

struct BinkpFileArgs {
    std::string name;  // unescaped
    int64_t size = 0;
    int64_t time = 0;
    int64_t offset = 0;  // M_FILE and M_GET only

    bool sameFile(const BinkpFileArgs& o) const { return name == o.name && size == o.size && time == o.time; }
};

// Nothing when the text is not "name size time" (with `withOffset` also the offset), a number is
// negative, or the offset lies beyond the size.
std::optional<BinkpFileArgs> parseFileArgs(std::string_view text, bool withOffset);
// "name size time" and, with `withOffset`, " offset".
std::string fileArgsText(const BinkpFileArgs& args, bool withOffset);

std::string escapeBinkpName(std::string_view name);
std::string unescapeBinkpName(std::string_view name);

// A received name as a plain name for the inbound: a path is cut to the name after its last '/' or
// '\'; empty (refused) when what is left is empty, "." or "..", begins with a dot, or holds a control
// character.
std::string plainReceivedName(std::string_view name);

}  // namespace vlmr
