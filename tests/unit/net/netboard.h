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

    // The caller answers prompts while `boardSide` runs; everything the board sent.
    std::string talk(const std::vector<PairLine::Step>& steps, const std::function<void()>& boardSide) {
        bool dropped = false;
        std::string out = line.converse(steps, [&] {
            try {
                boardSide();
            } catch (const CarrierLost&) { dropped = true; }  // the board waited for a key not typed
        });
        EXPECT_FALSE(dropped) << "the board waited for more keys after:\n" << out;
        return out;
    }
    // Text n as the board shows it.
    std::string text(int n, std::string_view arg = {}) {
        return arg.empty() ? formatText(b, n, {}) : formatText(b, n, arg);
    }
};

inline bool contains(const std::string& hay, std::string_view needle) { return hay.find(needle) != std::string::npos; }

}  // namespace vlmr
