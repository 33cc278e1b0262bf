// Small test helpers: a console that keeps what it was shown, and the code of a crash.
#pragma once

#include <string>
#include <string_view>

#include "core/exit.h"
#include "platform/console.h"

namespace vlmr {

struct CapturedConsole : Console {
    std::string text;
    void write(std::string_view t) override { text += t; }
};

// The crash code `f` ends in, or -1 when it returns.
template <typename F>
int crashCode(F&& f) {
    try {
        f();
    } catch (const CrashRequest& c) { return c.code; }
    return -1;
}

}  // namespace vlmr
