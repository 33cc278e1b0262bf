// A board made by the configuration tool with the network on and a caller on a socket-pair line
// (MessageBoard), for the network's prompts and lists as the caller sees them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "term/carrier.h"
#include "tests/support/messageboard.h"
#include "text/textresource.h"

namespace vlmr {

struct NetBoard : MessageBoard {
    NetBoard() : MessageBoard("networkOn = yes\n") {}

    // Text n as the board shows it.
    std::string text(int n, std::string_view arg = {}) {
        return arg.empty() ? formatText(b, n, {}) : formatText(b, n, arg);
    }
};

inline bool contains(const std::string& hay, std::string_view needle) { return hay.find(needle) != std::string::npos; }

}  // namespace vlmr
